// The emulation's entry points on the emulated PC: start-up with the note
// timer on interrupt 1Ch (chained to the previous handler), the hook swap
// around child programs, reset and tab stops, the status-line screen size,
// key waiting and the multitasker probe.
#include "emulation/emulation.h"

#include <gtest/gtest.h>

#include "emulation/emu_state.h"
#include "emulation/tests/fake_screen.h"
#include "emulation/tone_player.h"
#include "platform/bios.h"
#include "platform/cpu.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/speaker.h"

namespace tolvan::test {
namespace {

int g_previousTicks = 0;
void CountingTick() { ++g_previousTicks; }

class EntryPoints : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::ResetMachine();
    g_previousTicks = 0;
  }
  void TearDown() override {
    if (emu::State().noteTimerInstalled) emu::RemoveNoteTimer();
  }
};

TEST_F(EntryPoints, StartupInstallsTheNoteTimerChainedToThePreviousHandler) {
  pc::SetVector(0x1C, CountingTick);
  pc::bios::SetCursorShape(0x0B0C);
  EmuStartup();
  EXPECT_FALSE(emu::State().desqview);
  EXPECT_EQ(emu::State().biosCursorShape, 0x0B0C);
  ASSERT_NE(pc::GetVector(0x1C), CountingTick);

  emu::QueueTone(440, 1);
  pc::CallVector(0x1C);
  pc::CallVector(0x1C);
  EXPECT_EQ(pc::speaker::CurrentTone(), 440u);
  EXPECT_EQ(g_previousTicks, 2);

  // Around a child program the tick goes back to its owner and the speaker
  // is silenced; afterwards the timer is installed again with an empty queue.
  EmuToggleHooks();
  EXPECT_EQ(pc::GetVector(0x1C), CountingTick);
  EXPECT_EQ(pc::speaker::CurrentTone(), 0u);
  emu::QueueTone(880, 3);
  EmuToggleHooks();
  ASSERT_NE(pc::GetVector(0x1C), CountingTick);
  EXPECT_EQ(emu::State().notes.head, emu::State().notes.tail);
}

TEST_F(EntryPoints, ResetRestoresWindowsTabStopsAndLevelOne) {
  StartTerminal(Terminal::kAnsi);
  Feed(Terminal::kAnsi, "\x1b[1;5H\x1bH\x1b[7m\x1b[3;4H\x1b[s");
  EmuReset(80, 25);
  std::vector<int> stops;
  for (int c = 1; c <= emu::kTabStopColumns; ++c)
    if (emu::State().tabStops[static_cast<size_t>(c)]) stops.push_back(c);
  std::vector<int> expected;
  for (int c = 8; c <= 128; c += 8) expected.push_back(c);
  for (int c = 129; c <= 132; ++c) expected.push_back(c);
  EXPECT_EQ(stops, expected);
  EXPECT_FALSE(emu::State().reverseVideo);
  EXPECT_TRUE(emu::State().level1);
  EXPECT_EQ(emu::State().handler, emu::Handler::kAvtGround);
  for (const auto& w : emu::State().windows) {
    ASSERT_EQ(w.right, 80);
    ASSERT_EQ(w.attr, 7);
  }
  // The saved cursor survives the reset.
  EXPECT_EQ(emu::State().savedX, 4);
  EXPECT_EQ(emu::State().savedY, 3);
}

TEST_F(EntryPoints, StatusLineScreenSizeKeepsRow25) {
  StartTerminal(Terminal::kAnsi);
  Feed(Terminal::kAnsi, "\x1b[25;1HX");
  fake::Fill(1, 25, 80, 25, 0x1F, '=');  // the status line
  EmuSetScreenSize(80, 24);
  EXPECT_EQ(emu::Window0().cursorY, 24);
  Feed(Terminal::kAnsi, "top\x1b[24;1Hbottom\r\nnext\x1b[2J");
  EXPECT_EQ(Screen().Row(25), std::string(80, '='));
  EXPECT_EQ(Screen().at(1, 24).ch, 0);
  EmuSetScreenSize(80, 25);
  EXPECT_EQ(emu::Window0().bottom, 25);
}

TEST_F(EntryPoints, WaitKeyGivesExtendedKeysAsZeroThenScanCode) {
  pc::keyboard::PushKey(0x1E, 'a');
  pc::keyboard::PushKey(0x3B, 0);  // F1
  EXPECT_EQ(EmuWaitKey(), 'a');
  EXPECT_EQ(EmuWaitKey(), 0);
  EXPECT_EQ(EmuWaitKey(), 0x3B);
}

TEST_F(EntryPoints, DefaultKeyboardFlushEmptiesTheBiosBuffer) {
  EmuSetHooks(EmuHooks{});
  pc::keyboard::PushKey(0x1E, 'a');
  EmuFeedByte(0x16);
  EmuFeedByte(0x18);  // Ctrl-V Ctrl-X
  EXPECT_FALSE(pc::keyboard::KeyWaiting());
}

}  // namespace
}  // namespace tolvan::test
