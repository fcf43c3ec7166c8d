// Choosing the speaker's sink, and the bell and silent sinks.
#include "host/speaker_output.h"

#include <cstdlib>
#include <cstring>

#include "host/audio_output.h"
#include "host/wav_recording.h"
#include "platform/runtime.h"

namespace host {
namespace {

// Turns the speaker setting into a sink: silence, bell, WAV recording or sound device. A missing
// device falls back to the bell. Environment variables carry to child programs what a parent has
// already taken on, the recording or the note.
constexpr uint64_t kBellSpacingNs = 100'000'000;
constexpr double kHearingHz = 20000;  // a rest of the AVATAR note player is no bell

class SilentSink : public pc::SpeakerSink {
 public:
  void Play(double, uint64_t) override {}
};

bool DummyAudioDriver() {
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  return driver != nullptr && std::strcmp(driver, "dummy") == 0;
}

}  // namespace

void BellSink::Play(double hz, uint64_t) {
  const bool audible = hz > 0 && hz < kHearingHz;
  const bool starts = audible && !sounding_;
  // Updated before the returns below, so a tone that begins too soon after a bell stays silent for
  // its whole length and does not ring late.
  sounding_ = audible;
  if (!starts || front_end_ == nullptr) return;
  const uint64_t now = pc::SpeakerClockNs();
  // Spacing counts from the last bell rung: after one at 500 ms, a tone starting at 560 ms is
  // silent and one at 620 ms rings. rang_ lets the first bell through.
  if (rang_ && now - last_bell_ns_ < kBellSpacingNs) return;
  rang_ = true;
  last_bell_ns_ = now;
  front_end_->Bell();
}

std::string NoDeviceNote(const std::string& reason) {
  if (DummyAudioDriver() || std::getenv(kNoDeviceEnv) != nullptr) return {};
  return "No sound device for the speaker (" + reason +
         "); it rang the bell instead (speaker = bell in machine.cfg chooses that without this note).";
}

std::unique_ptr<pc::SpeakerSink> MakeSpeakerSink(const SpeakerSpec& setting, pc::FrontEnd* front_end,
                                                 uint64_t start_ns, std::string* error) {
  switch (setting.kind) {
    case SpeakerSpec::Kind::kOff:
      return std::make_unique<SilentSink>();
    case SpeakerSpec::Kind::kBell:
      return std::make_unique<BellSink>(front_end);
    case SpeakerSpec::Kind::kWav: {
      const char* parents = std::getenv(kRecordingEnv);
      if (parents != nullptr && setting.wav == parents) return std::make_unique<BellSink>(front_end);
      return WavRecording::Create(setting.wav, start_ns, error);
    }
    case SpeakerSpec::Kind::kAudio:
      break;
  }
  std::string reason;
  if (auto audio = AudioOutput::Open(&reason)) return audio;
  const std::string note = NoDeviceNote(reason);
  // The variable is set only after NoDeviceNote has looked at it; a later call here or in a child
  // then gets an empty note.
  if (!note.empty()) {
    pc::rt::NoteAtExit(note);
    setenv(kNoDeviceEnv, "1", 1);
  }
  return std::make_unique<BellSink>(front_end);
}

}  // namespace host
