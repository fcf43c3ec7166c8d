// The waits: the idle point with a scripted front end, Delay, and the
// screen being presented while waiting.
#include <gtest/gtest.h>

#include "platform/cpu.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/mouse.h"
#include "platform/ports.h"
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
  uint64_t t0 = MonotonicMicros();
  EXPECT_EQ(keyboard::ReadKeyWord(), 0x1E61);
  EXPECT_EQ(steps, 2) << "each stall runs one step; the key ends the wait";
  EXPECT_GE(fe.presents, 1) << "the screen is drawn before the front end acts";
  EXPECT_LT(MonotonicMicros() - t0, 50000u) << "a stall does not wait for the tick";
}

TEST(WaitsTest, IdleWithoutScriptReturnsAtTheNextTick) {
  pctest::RecordingFrontEnd fe;
  ResetMachine({}, &fe);
  uint64_t t0 = MonotonicMicros();
  Idle();
  Idle();
  uint64_t elapsed = MonotonicMicros() - t0;
  EXPECT_LE(elapsed, 130000u);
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

TEST(WaitsTest, DelayBlocksForItsTimeAndPresents) {
  pctest::RecordingFrontEnd fe;
  ResetMachine({}, &fe);
  uint64_t t0 = MonotonicMicros();
  Delay(40);
  uint64_t elapsed = MonotonicMicros() - t0;
  EXPECT_GE(elapsed, 40000u);
  EXPECT_LT(elapsed, 400000u);
  EXPECT_GE(fe.presents, 1);
  EXPECT_LE(fe.presents, 4) << "at most about 60 frames a second";
}

}  // namespace
