// The speaker's sinks: the WAV recording (valid while it is written and
// complete at the end, tones at their times), the bell (once per tone, not
// for the inaudible rest), and the choice machine.cfg makes, with the fall
// back from a missing sound device to the bell.
#include "host/speaker_output.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "host/audio_output.h"
#include "host/wav_recording.h"
#include "platform/cpu.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "platform/speaker.h"

namespace {

namespace fs = std::filesystem;
using host::SpeakerSpec;

struct Wav {
  bool valid = false;
  std::string problem;
  std::vector<int16_t> samples;
};

uint32_t Le32(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
         static_cast<uint8_t>(b[at + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
uint16_t Le16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

// Reads a file as a reader would: the header must describe the file.
Wav ReadWav(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Wav w;
  auto fail = [&](const std::string& why) {
    w.problem = why;
    return w;
  };
  if (b.size() < 44) return fail("shorter than a header");
  if (b.compare(0, 4, "RIFF") != 0 || b.compare(8, 8, "WAVEfmt ") != 0 || b.compare(36, 4, "data") != 0) {
    return fail("not a RIFF WAVE file");
  }
  if (Le32(b, 16) != 16 || Le16(b, 20) != 1 || Le16(b, 22) != 1 || Le32(b, 24) != 44100 ||
      Le32(b, 28) != 88200 || Le16(b, 32) != 2 || Le16(b, 34) != 16) {
    return fail("not 16-bit mono PCM at 44100 Hz");
  }
  const uint32_t data = Le32(b, 40);
  if (Le32(b, 4) != 36 + data) return fail("RIFF size does not match the data size");
  if (data > b.size() - 44) return fail("data size beyond the end of the file");
  for (size_t i = 0; i < data / 2; ++i) w.samples.push_back(static_cast<int16_t>(Le16(b, 44 + 2 * i)));
  w.valid = true;
  return w;
}

// First and last samples louder than a tenth of the tone's height.
std::pair<long, long> Sounding(const std::vector<int16_t>& s) {
  long first = -1, last = -1;
  for (size_t i = 0; i < s.size(); ++i) {
    if (std::abs(s[i]) > 32767 * host::SquareWave::kAmplitude * 0.1) {
      if (first < 0) first = static_cast<long>(i);
      last = static_cast<long>(i);
    }
  }
  return {first, last};
}

class SpeakerOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tolvan-speaker-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    const char* driver = getenv("SDL_AUDIODRIVER");
    if (driver) saved_driver_ = driver;
  }
  void TearDown() override {
    if (saved_driver_) {
      setenv("SDL_AUDIODRIVER", saved_driver_->c_str(), 1);
    } else {
      unsetenv("SDL_AUDIODRIVER");
    }
    unsetenv(host::kRecordingEnv);
    unsetenv(host::kNoDeviceEnv);
    fs::remove_all(root_);
  }
  fs::path root_;
  std::optional<std::string> saved_driver_;
};

TEST_F(SpeakerOutputTest, RecordingHoldsTheTonesAtTheirTimesAndIsValidThroughout) {
  const uint64_t start = pc::SpeakerClockNs() - 1'000'000'000;  // a second of machine time has passed
  std::string error;
  auto wav = host::WavRecording::Create(root_ / "rec.wav", start, &error);
  ASSERT_TRUE(wav) << error;
  EXPECT_TRUE(ReadWav(root_ / "rec.wav").valid) << "a header from the start";
  wav->Play(1193182.0 / 2711, start + 200'000'000);  // 440 Hz from 0.2 s to 0.5 s
  wav->Play(0, start + 500'000'000);
  // The writer keeps up with the clock, a little behind it; meanwhile the
  // file is a WAV of what it has so far.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  Wav partial;
  while (std::chrono::steady_clock::now() < deadline) {
    partial = ReadWav(root_ / "rec.wav");
    ASSERT_TRUE(partial.valid) << partial.problem;
    if (partial.samples.size() >= 44100 * 6 / 10) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GE(partial.samples.size(), 44100u * 6 / 10) << "nothing written while the machine runs";

  wav->Finish(start + 2'000'000'000);
  const Wav done = ReadWav(root_ / "rec.wav");
  ASSERT_TRUE(done.valid) << done.problem;
  EXPECT_NEAR(static_cast<double>(done.samples.size()), 2.0 * 44100, 44100 * 0.002) << "silence to the end";
  const auto [first, last] = Sounding(done.samples);
  EXPECT_NEAR(first, 0.2 * 44100, 3);
  EXPECT_NEAR(last, 0.5 * 44100, 30) << "the stop ramps out within a millisecond";
  int crossings = 0;
  for (long i = first; i < last; ++i) crossings += (done.samples[i] < 0) != (done.samples[i + 1] < 0);
  EXPECT_NEAR(crossings / 2.0 / 0.3, 1193182.0 / 2711, 5);
}

TEST_F(SpeakerOutputTest, RecordingThatCannotBeWrittenSaysWhy) {
  fs::create_directories(root_ / "folder");
  std::string error;
  EXPECT_FALSE(host::WavRecording::Create(root_ / "folder", pc::SpeakerClockNs(), &error));
  EXPECT_NE(error.find("cannot write '" + (root_ / "folder").string() + "': Is a directory"), std::string::npos)
      << error;
}

class BellCounter : public pc::FrontEnd {
 public:
  void PollInput() override {}
  void Present() override {}
  void Suspend() override {}
  void Resume() override {}
  void HostOutput(std::string_view) override {}
  void Bell() override { ++bells; }
  int bells = 0;
};

TEST_F(SpeakerOutputTest, BellRingsWhenAnAudibleToneStartsAndNotForEveryNote) {
  BellCounter fe;
  host::BellSink bell(&fe);
  const uint64_t t = pc::SpeakerClockNs();
  bell.Play(440, t);
  bell.Play(660, t + 1);  // the next note of a melody
  bell.Play(0, t + 2);
  EXPECT_EQ(fe.bells, 1);
  bell.Play(440, t + 3);
  EXPECT_EQ(fe.bells, 1) << "a melody is not a string of bells";
  bell.Play(0, t + 4);
  bell.Play(1193182.0 / 36, t + 5);  // the AVATAR rest
  EXPECT_EQ(fe.bells, 1) << "an inaudible tone rings no bell";
}

TEST_F(SpeakerOutputTest, SettingChoosesTheSink) {
  BellCounter fe;
  std::string error;
  auto off = host::MakeSpeakerSink({SpeakerSpec::Kind::kOff}, &fe, pc::SpeakerClockNs(), &error);
  ASSERT_TRUE(off);
  off->Play(440, pc::SpeakerClockNs());
  auto bell = host::MakeSpeakerSink({SpeakerSpec::Kind::kBell}, &fe, pc::SpeakerClockNs(), &error);
  ASSERT_TRUE(bell);
  bell->Play(440, pc::SpeakerClockNs());
  EXPECT_EQ(fe.bells, 1) << "off is silent; bell rings";
  EXPECT_TRUE(fs::is_empty(root_)) << "neither writes a file";

  const SpeakerSpec wav{SpeakerSpec::Kind::kWav, root_ / "r.wav", "machine.cfg:1"};
  auto recording = host::MakeSpeakerSink(wav, &fe, pc::SpeakerClockNs(), &error);
  EXPECT_TRUE(dynamic_cast<host::WavRecording*>(recording.get()));
  // A child program of the recording one rings the bell instead of writing
  // over the recording.
  setenv(host::kRecordingEnv, (root_ / "r.wav").c_str(), 1);
  auto child = host::MakeSpeakerSink(wav, &fe, pc::SpeakerClockNs(), &error);
  EXPECT_TRUE(dynamic_cast<host::BellSink*>(child.get()));
  recording->Finish(pc::SpeakerClockNs());
  EXPECT_TRUE(ReadWav(root_ / "r.wav").valid);
}

TEST_F(SpeakerOutputTest, AudioWithoutDeviceFallsBackToTheBellAndSaysSoAtTheEnd) {
  BellCounter fe;
  std::string error;
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  const std::string note = host::NoDeviceNote("the reason");
  EXPECT_EQ(note.rfind("No sound device for the speaker (the reason); it rang the bell instead", 0), 0u) << note;
  auto sink = host::MakeSpeakerSink({SpeakerSpec::Kind::kAudio}, &fe, pc::SpeakerClockNs(), &error);
  ASSERT_TRUE(dynamic_cast<host::BellSink*>(sink.get()));
  sink->Play(440, pc::SpeakerClockNs());
  EXPECT_EQ(fe.bells, 1);
  EXPECT_EQ(host::NoDeviceNote("the reason"), "") << "its child programs leave the note to it";

  // SDL's dummy driver (tests, CI) is a device: no bell; and no note where
  // there is none.
  unsetenv(host::kNoDeviceEnv);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  EXPECT_EQ(host::NoDeviceNote("the reason"), "");
  sink = host::MakeSpeakerSink({SpeakerSpec::Kind::kAudio}, &fe, pc::SpeakerClockNs(), &error);
  ASSERT_TRUE(dynamic_cast<host::AudioOutput*>(sink.get()));
  sink->Play(440, pc::SpeakerClockNs());
  sink->Finish(pc::SpeakerClockNs());
  EXPECT_EQ(fe.bells, 1);
}

}  // namespace

namespace {

// Every way out of a program completes the recording: the exit chain's end
// finishes the speaker's sink.
class RecordingWayOutDeathTest : public SpeakerOutputTest {};

void PlayAndLeave(const fs::path& wav, const std::function<void()>& leave) {
  std::string error;
  pc::MachineConfig config;
  config.speaker = host::WavRecording::Create(wav, pc::SpeakerClockNs(), &error);
  pc::Boot(std::move(config), nullptr);
  pc::speaker::Sound(880);
  pc::Delay(300);
  leave();
  std::exit(99);  // not reached
}

TEST_F(RecordingWayOutDeathTest, EveryWayOutCompletesTheRecording) {
  // Forked, not run again: the child writes where this test reads.
  GTEST_FLAG_SET(death_test_style, "fast");
  struct Case {
    const char* name;
    std::function<void()> leave;
    int code;
  };
  const Case cases[] = {
      {"end", [] { pc::Terminate(0); }, 0},
      {"runtime error", [] { pc::rt::RunError(101); }, 101},
      {"SIGTERM", [] { raise(SIGTERM); pc::InterruptWindow(); }, 128 + SIGTERM},
      {"SIGHUP", [] { raise(SIGHUP); pc::InterruptWindow(); }, 128 + SIGHUP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path wav = root_ / "out.wav";
    EXPECT_EXIT(PlayAndLeave(wav, c.leave), testing::ExitedWithCode(c.code), "");
    const Wav w = ReadWav(wav);
    ASSERT_TRUE(w.valid) << w.problem;
    const auto [first, last] = Sounding(w.samples);
    EXPECT_GE(last - first, 0.29 * 44100) << "the tone up to the end";
    EXPECT_LT(static_cast<size_t>(last), w.samples.size());
  }
}

}  // namespace
