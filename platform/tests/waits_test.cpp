// The waits: the idle point with a scripted front end, Delay, and the
// screen being presented while waiting.
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "platform/cpu.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/mouse.h"
#include "platform/pic.h"
#include "platform/ports.h"
#include "platform/uart.h"
#include "platform/tests/own_time.h"
#include "platform/tests/test_support.h"

namespace {

using namespace pc;

TEST(WaitsTest, IdleHandsTheStallToTheFrontEndAndWakesOnItsKey) {
  pctest::RecordingFrontEnd fe;
  ResetMachine({}, &fe);
  int steps = 0;
  fe.on_stall = [&] {
    if (++steps == 2) keyboard::PushKey(0x1E, 'a');
    return true;
  };
  uint64_t t0 = pctest::OwnMicros();
  EXPECT_EQ(keyboard::ReadKeyWord(), 0x1E61);
  EXPECT_EQ(steps, 2) << "each stall runs one step; the key ends the wait";
  EXPECT_GE(fe.presents, 1) << "the screen is drawn before the front end acts";
  EXPECT_LT(pctest::OwnMicros() - t0, 50000u) << "a stall does not wait for the tick";
}

TEST(WaitsTest, IdleWithoutScriptReturnsAtTheNextTick) {
  pctest::RecordingFrontEnd fe;
  ResetMachine({}, &fe);
  uint64_t t0 = pctest::OwnMicros();
  Idle();
  Idle();
  uint64_t elapsed = pctest::OwnMicros() - t0;
  EXPECT_LE(elapsed, 130000u) << "each returns at the next tick, 55 ms away at most";
  EXPECT_GE(fe.stalls, 1);
}

TEST(WaitsTest, LineActivityIsNotAStall) {
  pctest::RecordingFrontEnd fe;
  auto lines = pctest::BootWithLines({1}, 1, &fe);
  std::string sent_at_stall = "(no stall)";
  fe.on_stall = [&] {
    sent_at_stall = lines.com[1]->Sent();
    return false;
  };
  outb(0x3F8, 'x');  // the transmitter is busy for about a millisecond
  Idle();
  EXPECT_EQ(sent_at_stall, "x") << "no stall while a byte is still on the line";
}

// A backend whose far end is a pipe: bytes are read in Service when poll
// reports the descriptor readable, as the real backends do.
class PipeLine : public LineBackend {
 public:
  PipeLine() {
    if (pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
  }
  ~PipeLine() override {
    close(fds_[0]);
    close(fds_[1]);
  }
  int WriteEnd() const { return fds_[1]; }
  size_t Receive(uint8_t* buffer, size_t max) override {
    size_t n = std::min(max, inbox_.size());
    std::copy(inbox_.begin(), inbox_.begin() + static_cast<long>(n), buffer);
    inbox_.erase(0, n);
    return n;
  }
  void Transmit(const uint8_t*, size_t) override {}
  void SetControl(bool, bool) override {}
  ModemLines Status() const override { return {}; }
  int PollFd() const override { return fds_[0]; }
  void Service(short revents) override {
    if (!(revents & POLLIN)) return;
    char buf[64];
    ssize_t n = read(fds_[0], buf, sizeof buf);
    if (n > 0) inbox_.append(buf, static_cast<size_t>(n));
  }

 private:
  int fds_[2];
  std::string inbox_;
};

std::string g_got;

TEST(WaitsTest, BlockingWaitWakesWhenTheBackendDescriptorIsReadable) {
  MachineConfig config;
  auto line = std::make_unique<PipeLine>();
  int write_end = line->WriteEnd();
  config.com[0] = std::move(line);
  ResetMachine(std::move(config));
  g_got.clear();
  SetVector(0x0C, [] {
    while ((inb(0x3FA) & 7) == 4) g_got += static_cast<char>(inb(0x3F8));
    outb(pic::kCommandPort, pic::kEoi);
  });
  outb(0x3FC, 0x08);
  outb(0x3F9, 0x01);
  outb(pic::kMaskPort, 0xFF & ~0x10);  // the UART only, so the tick cannot end the wait
  uint64_t t0 = MonotonicMicros();  // before the far end starts its 30 ms
  std::thread far_end([write_end] {
    usleep(30000);
    EXPECT_EQ(write(write_end, "Z", 1), 1);
  });
  EXPECT_TRUE(HaltFor(2000000));
  uint64_t elapsed = MonotonicMicros() - t0;
  far_end.join();
  EXPECT_EQ(g_got, "Z");
  EXPECT_GE(elapsed, 25000u);
  EXPECT_LT(elapsed, 1000000u);
}

TEST(WaitsTest, AHostAwayPastTheDeadlineStillTakesWhatFellDue) {
  // The front end's poll stands in for a host that is away until the
  // UART's next byte has fallen due and the wait's deadline has passed.
  struct AwayFrontEnd : pctest::RecordingFrontEnd {
    void PollInput() override {
      if (away_until != 0) {
        while (MonotonicMicros() < away_until) usleep(100);
      }
      away_until = 0;
    }
    uint64_t away_until = 0;
  } fe;
  auto lines = pctest::BootWithLines({1}, 1, &fe);
  g_got.clear();
  SetVector(0x0C, [] {
    while ((inb(0x3FA) & 7) == 4) g_got += static_cast<char>(inb(0x3F8));
    outb(pic::kCommandPort, pic::kEoi);
  });
  outb(0x3FB, 0x80);  // 9600 bps: a byte takes about a millisecond
  outb(0x3F8, 12);
  outb(0x3F9, 0);
  outb(0x3FB, 0x03);
  outb(0x3FC, 0x0B);  // DTR, RTS, OUT2
  outb(0x3F9, 0x01);
  outb(pic::kMaskPort, 0xFF & ~0x10);
  lines.com[1]->Push("QR");
  while (g_got.empty()) ASSERT_TRUE(HaltFor(1000000));
  ASSERT_EQ(g_got, "Q");
  fe.away_until = MonotonicMicros() + 5000;  // the byte takes about 1 ms
  EXPECT_TRUE(HaltFor(300)) << "the second byte fell due before the wait ended";
  EXPECT_EQ(g_got, "QR");
}

TEST(WaitsTest, MouseEventWakesTheIdlePoint) {
  pctest::RecordingFrontEnd fe;
  ResetMachine({}, &fe);
  fe.on_stall = [] {
    mouse::HostEvent(10, 5, mouse::kLeft);
    return true;
  };
  Idle();
  uint8_t buttons;
  uint16_t x, y;
  mouse::GetStatus(buttons, x, y);
  EXPECT_EQ(buttons, mouse::kLeft);
  EXPECT_EQ(x, 72);
  EXPECT_EQ(y, 32);
}

TEST(WaitsTest, BusyProgramIsPresentedAboutSixtyTimesASecond) {
  pctest::RecordingFrontEnd fe;
  ResetMachine({}, &fe);
  // Running time decides how often a frame was due; time the host kept the
  // test off the CPU adds no windows, and wall time caps the frames.
  uint64_t wall0 = MonotonicMicros(), own0 = pctest::OwnMicros();
  for (unsigned i = 1; i % 256 != 0 || pctest::OwnMicros() - own0 < 200000; ++i) InterruptWindow();
  uint64_t wall_ms = (MonotonicMicros() - wall0) / 1000;
  EXPECT_GE(fe.presents, 8);
  EXPECT_LE(fe.presents, static_cast<int>(wall_ms * 60 / 1000) + 2);
}

TEST(WaitsTest, DelayBlocksForItsTimeAndPresents) {
  pctest::RecordingFrontEnd fe;
  ResetMachine({}, &fe);
  uint64_t t0 = MonotonicMicros(), own0 = pctest::OwnMicros();
  Delay(40);
  uint64_t elapsed = MonotonicMicros() - t0;
  EXPECT_GE(elapsed, 40000u);
  EXPECT_LT(pctest::OwnMicros() - own0, 400000u);
  EXPECT_GE(fe.presents, 1);
  EXPECT_LE(fe.presents, 4) << "at most about 60 frames a second";
}

}  // namespace
