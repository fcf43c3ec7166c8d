// The speaker's sink for machine.cfg's `speaker` setting: the sound device
// (falling back to the bell, with a note on the terminal at the end, when
// there is none), the front end's bell, nothing, or a WAV recording.
#pragma once
#include <memory>
#include <string>

#include "host/machine_config.h"
#include "platform/frontend.h"
#include "platform/speaker_sink.h"

namespace host {

// A parent that records the speaker names its file here for its child
// programs, which then use the bell instead of writing over the recording.
inline constexpr const char* kRecordingEnv = "TOLVAN_SPEAKER_RECORDING";
// Set once a program has a note about the missing sound device to print,
// so that its child programs leave it to that one.
inline constexpr const char* kNoDeviceEnv = "TOLVAN_SPEAKER_NO_DEVICE";

// Null, with the reason in error, only when a recording cannot be written.
// start_ns is when the machine starts (the recording's first sample). When
// audio finds no device, the bell stands in and NoDeviceNote's line is
// noted for the user's terminal at the end (pc::rt::NoteAtExit).
std::unique_ptr<pc::SpeakerSink> MakeSpeakerSink(const SpeakerSpec& setting, pc::FrontEnd* front_end,
                                                 uint64_t start_ns, std::string* error);
// What the user is told when audio found no device (SDL's reason given):
// nothing under SDL's dummy driver (tests, CI), nor in a child program of
// one that says it already.
std::string NoDeviceNote(const std::string& reason);

// The bell: the front end's Bell when an audible tone begins, at most every
// 100 ms (a melody is not a string of bells).
class BellSink : public pc::SpeakerSink {
 public:
  explicit BellSink(pc::FrontEnd* front_end) : front_end_(front_end) {}
  void Play(double hz, uint64_t at_ns) override;

 private:
  pc::FrontEnd* front_end_;
  bool sounding_ = false;
  uint64_t last_bell_ns_ = 0;
  bool rang_ = false;
};

}  // namespace host
