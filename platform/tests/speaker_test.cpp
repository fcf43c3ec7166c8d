// The speaker's changes reach the machine's sink with the timer's exact
// pitch and the machine time they belong to: a change made on a timer tick
// carries the tick's due time however late a window noticed it, and a beep
// lasts as long as asked.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/cpu.h"
#include "platform/machine.h"
#include "platform/pic.h"
#include "platform/ports.h"
#include "platform/speaker.h"
#include "platform/speaker_control.h"
#include "platform/tests/test_support.h"

namespace {

using namespace pc;

constexpr double kTickNs = 65536.0 * 1e9 / 1193182.0;

struct Change {
  double hz;
  uint64_t at_ns;
};

class RecordingSink : public SpeakerSink {
 public:
  RecordingSink(std::vector<Change>* log, int* finishes) : log_(log), finishes_(finishes) {}
  void Play(double hz, uint64_t at_ns) override { log_->push_back({hz, at_ns}); }
  void Finish(uint64_t) override { ++*finishes_; }

 private:
  std::vector<Change>* log_;
  int* finishes_;
};

// Time passes with no interrupt window, as in a long stretch of the
// program's own work on a loaded host.
void BusyFor(uint64_t ns) {
  const uint64_t until = SpeakerClockNs() + ns;
  while (SpeakerClockNs() < until) {
  }
}

class SpeakerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MachineConfig config;
    config.speaker = std::make_unique<RecordingSink>(&log_, &finishes_);
    ResetMachine(std::move(config), &fe_);
  }
  void TearDown() override { ResetMachine(); }
  pctest::RecordingFrontEnd fe_;
  std::vector<Change> log_;
  int finishes_ = 0;
};

TEST_F(SpeakerTest, ProgrammedToneReachesTheSinkAtItsPitchAndTime) {
  const uint64_t before = SpeakerClockNs();
  speaker::Sound(440);  // divisor 2711
  const uint64_t after = SpeakerClockNs();
  speaker::NoSound();
  ASSERT_EQ(log_.size(), 2u);
  EXPECT_DOUBLE_EQ(log_[0].hz, 1193182.0 / 2711);
  EXPECT_GE(log_[0].at_ns + 1000, before);
  EXPECT_LE(log_[0].at_ns, after + 1000);
  EXPECT_EQ(log_[1].hz, 0);
  EXPECT_GE(log_[1].at_ns, log_[0].at_ns);
  EXPECT_TRUE(fe_.tones.empty()) << "the sink has the speaker, not the front end";
}

TEST_F(SpeakerTest, TimerModeDecidesWhetherThereIsATone) {
  outb(0x43, 0xB0);  // timer 2, mode 0: a one-shot, no tone
  outb(0x42, 0x97);
  outb(0x42, 0x0A);
  outb(0x61, 3);
  EXPECT_TRUE(log_.empty());
  outb(0x43, 0xB4);  // mode 2, the rate generator: a tone at the same pitch
  outb(0x42, 0x97);
  outb(0x42, 0x0A);
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_DOUBLE_EQ(log_[0].hz, 1193182.0 / 0x0A97);
  outb(0x43, 0x80);  // a latch command for timer 2 programs nothing
  EXPECT_EQ(log_.size(), 1u);
}

bool g_on = false;
void ToggleOnTick() {
  g_on = !g_on;
  if (g_on) {
    speaker::Sound(440);
  } else {
    speaker::NoSound();
  }
}

TEST_F(SpeakerTest, ChangesOnATickCarryTheTicksDueTimeHoweverLateItIsNoticed) {
  SetVector(0x1C, ToggleOnTick);
  outb(pic::kMaskPort, static_cast<uint8_t>(inb(pic::kMaskPort) & ~1));
  std::vector<uint64_t> windows;  // when the window that took the change came
  while (log_.size() < 6) {
    const size_t had = log_.size();
    BusyFor(20'000'000);
    const uint64_t window = SpeakerClockNs();
    InterruptWindow();
    if (log_.size() > had) windows.push_back(window);
  }
  uint64_t latest_late = 0;
  for (size_t i = 0; i < log_.size(); ++i) {
    if (i > 0) {
      const double gap = static_cast<double>(log_[i].at_ns - log_[i - 1].at_ns);
      const double ticks = std::round(gap / kTickNs);
      EXPECT_GE(ticks, 1);
      EXPECT_NEAR(gap, ticks * kTickNs, 2.0) << "change " << i << ": whole ticks apart";
    }
    EXPECT_LE(log_[i].at_ns, windows[i]) << "stamped when due, not when noticed";
    latest_late = std::max(latest_late, windows[i] - log_[i].at_ns);
  }
  EXPECT_GT(latest_late, 1'000'000u) << "some tick was noticed late (the test's premise)";
}

TEST_F(SpeakerTest, BeepLastsAsLongAsAskedThoughTheWindowComesLate) {
  speaker::control::Beep(880, 30);
  BusyFor(80'000'000);
  InterruptWindow();
  ASSERT_EQ(log_.size(), 2u);
  EXPECT_EQ(log_[1].hz, 0);
  const uint64_t length = log_[1].at_ns - log_[0].at_ns;
  EXPECT_GE(length, 30'000'000u);
  EXPECT_LT(length, 30'500'000u);
}

TEST_F(SpeakerTest, ResetFinishesTheSinkOnce) {
  ResetMachine();
  ResetMachine();
  EXPECT_EQ(finishes_, 1);
}

}  // namespace
