// BIOS services: keyboard buffer, int 16h, video memory services and the
// mouse driver's coordinates.
#include <gtest/gtest.h>

#include "platform/bios.h"
#include "platform/cpu.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/mouse.h"
#include "platform/speaker.h"
#include "platform/tests/test_support.h"

namespace {

using namespace pc;

// Drives the emulated BIOS and mouse services on a freshly reset machine, partly through Intr with
// a register set and partly through direct calls. Results are read back from the registers, from
// video memory at segment 0xB800 or from the BIOS data area at segment 0x40, so a test can change
// state by one route and check it by another. The reset before a test gives it a blank screen, an
// empty key buffer and a silent speaker. The front end handed to the machine records tones, which
// is how a beep is observed.
class BiosTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetMachine({}, &fe_); }
  pctest::RecordingFrontEnd fe_;
};

// The ring gives up one slot so that full and empty differ, which leaves room for fifteen keys.
// Fifteen pushes store a to o and p is refused; ten reads leave klmno, and ten more pushes fill
// the ring again across its end.
TEST_F(BiosTest, KeyboardBufferHoldsFifteenKeysAndWraps) {
  for (int i = 0; i < 16; ++i) keyboard::PushKey(static_cast<uint8_t>(0x10 + i), static_cast<uint8_t>('a' + i));
  EXPECT_EQ(fe_.tones.size(), 1u) << "the sixteenth key is refused with a beep";
  for (int i = 0; i < 10; ++i) EXPECT_EQ(keyboard::ReadKeyWord() & 0xFF, 'a' + i);
  for (int i = 0; i < 10; ++i) keyboard::PushKey(0x20, static_cast<uint8_t>('A' + i));
  EXPECT_GT(PeekW(0x40, bda::kKbdHead), PeekW(0x40, bda::kKbdTail)) << "tail has wrapped";
  std::string order;
  while (keyboard::KeyWaiting()) order += static_cast<char>(keyboard::ReadKeyWord() & 0xFF);
  EXPECT_EQ(order, "klmnoABCDEFGHIJ");
}

// The same grey key is looked at twice before it is read: the peeks leave it in the buffer, and
// function 0 then removes it, so the enhanced read finds Enter.
TEST_F(BiosTest, Int16ServicesAndGreyKeys) {
  Registers r;
  r.ax = 0x0100;
  Intr(0x16, r);
  EXPECT_TRUE(r.zero()) << "no key waiting";
  keyboard::PushKey(0x48, 0xE0);  // grey Up
  keyboard::PushKey(0x1C, 0x0D);
  r = {};
  r.ax = 0x1100;
  Intr(0x16, r);
  EXPECT_FALSE(r.zero());
  EXPECT_EQ(r.ax, 0x48E0) << "enhanced peek keeps E0";
  r.ax = 0x0100;
  Intr(0x16, r);
  EXPECT_EQ(r.ax, 0x4800) << "standard peek reports 0";
  r.ax = 0x0000;
  Intr(0x16, r);
  EXPECT_EQ(r.ax, 0x4800);
  r.ax = 0x1000;
  Intr(0x16, r);
  EXPECT_EQ(r.ax, 0x1C0D);
  keyboard::SetShiftFlags(0x08);
  r.ax = 0x0200;
  Intr(0x16, r);
  EXPECT_EQ(r.al(), 0x08);
}

// Returns the character in the low byte and the attribute in the high byte. Column 79 of row 24
// lies at offset (24 * 80 + 79) * 2 = 3998.
uint16_t CellAt(int col, int row) { return PeekW(0xB800, static_cast<uint16_t>((row * 80 + col) * 2)); }

TEST_F(BiosTest, ScrollUpDownAndClear) {
  for (int row = 0; row < 25; ++row) PokeW(0xB800, static_cast<uint16_t>(row * 160), static_cast<uint16_t>(0x0700 | ('A' + row)));
  // The window is columns 0 to 79 of rows 1 to 5. Moving up by two puts row 3 (D) in row 1 and row
  // 5 (F) in row 3, and blanks rows 4 and 5.
  bios::ScrollUp(2, 0x1F, 0, 1, 79, 5);
  EXPECT_EQ(CellAt(0, 0), 0x0741);
  EXPECT_EQ(CellAt(0, 1), 0x0744) << "row 3 moved to row 1";
  EXPECT_EQ(CellAt(0, 3), 0x0746);
  EXPECT_EQ(CellAt(0, 4), 0x1F20) << "new lines take the given attribute";
  EXPECT_EQ(CellAt(0, 6), 0x0747) << "outside the window untouched";
  // This window is one column wide, rows 10 to 24: K moves from row 10 to 11, and X from row 23 to
  // the last row.
  bios::ScrollDown(1, 0x2E, 0, 10, 0, 24);
  EXPECT_EQ(CellAt(0, 10), 0x2E20);
  EXPECT_EQ(CellAt(0, 11), 0x074B);
  EXPECT_EQ(CellAt(0, 24), 0x0758);
  bios::ScrollUp(0, 0x07, 0, 0, 200, 200);  // 0 lines clears, corners clipped
  EXPECT_EQ(CellAt(79, 24), 0x0720);
  EXPECT_EQ(CellAt(0, 0), 0x0720);
}

TEST_F(BiosTest, TeletypeWrapsAndScrollsAtTheBottom) {
  bios::SetCursorPos(78, 24);
  // A marker in the bottom row; finding it in row 23 later proves that the screen scrolled by
  // exactly one row.
  PokeW(0xB800, static_cast<uint16_t>((24 * 80) * 2), 0x0758);
  bios::Teletype('x', 0x17);
  bios::Teletype('y', 0x17);  // last column: wraps, screen scrolls
  uint8_t col, row;
  bios::CursorPos(col, row);
  EXPECT_EQ(col, 0);
  EXPECT_EQ(row, 24);
  EXPECT_EQ(CellAt(78, 23) & 0xFF, 'x');
  EXPECT_EQ(CellAt(79, 23) & 0xFF, 'y');
  EXPECT_EQ(CellAt(0, 23), 0x0758);
  EXPECT_EQ(CellAt(0, 24), 0x1720);
  bios::Teletype('\r');
  // A backspace in column 0 has nowhere to go and must leave the column at 0.
  bios::Teletype('\b');
  bios::CursorPos(col, row);
  EXPECT_EQ(col, 0);
}

TEST_F(BiosTest, CellServicesAndCursor) {
  Registers r;
  r.ax = 0x0200;
  r.dx = 0x0504;  // row 5, column 4
  Intr(0x10, r);
  // Function 9 writes CX copies from the cursor on without moving it, so columns 4 to 6 change and
  // function 8 can read back the cell at column 4.
  r.ax = 0x0941;
  r.bx = 0x001E;
  r.cx = 3;
  Intr(0x10, r);
  EXPECT_EQ(CellAt(4, 5), 0x1E41);
  EXPECT_EQ(CellAt(6, 5), 0x1E41);
  EXPECT_EQ(CellAt(7, 5), 0x0720);
  r.ax = 0x0800;
  Intr(0x10, r);
  EXPECT_EQ(r.ax, 0x1E41);
  r.ax = 0x0100;
  r.cx = 0x2000;
  Intr(0x10, r);
  r.ax = 0x0300;
  Intr(0x10, r);
  EXPECT_EQ(r.cx, 0x2000);
  EXPECT_EQ(r.dx, 0x0504);
  EXPECT_FALSE(bios::CursorVisible(0x2000));
  EXPECT_FALSE(bios::CursorVisible(0x0100));
  EXPECT_TRUE(bios::CursorVisible(0x0607));
}

TEST_F(BiosTest, BlinkingOrBrightBackgrounds) {
  EXPECT_TRUE(bios::BlinkEnabled()) << "a mode set leaves attribute bit 7 blinking";
  EXPECT_EQ(PeekB(0x40, bda::kModeSelect), 0x29);
  Registers r;
  r.ax = 0x1003;
  r.bx = 0x0000;  // bright backgrounds
  Intr(0x10, r);
  EXPECT_FALSE(bios::BlinkEnabled());
  // The mode byte differs from 0x29 by bit 0x20 alone, the blink bit, so the BIOS data area
  // follows the setting.
  EXPECT_EQ(PeekB(0x40, bda::kModeSelect), 0x09);
  r.ax = 0x1003;
  r.bx = 0x0001;
  Intr(0x10, r);
  EXPECT_TRUE(bios::BlinkEnabled());
  bios::SetBlink(false);
  bios::SetVideoMode(3);
  EXPECT_TRUE(bios::BlinkEnabled());
}

TEST_F(BiosTest, MouseCoordinatesInVirtualPixels) {
  Registers r;
  r.ax = 0;
  Intr(0x33, r);
  EXPECT_EQ(r.ax, 0xFFFF);
  EXPECT_EQ(r.bx, 3);
  EXPECT_FALSE(mouse::Visible());
  mouse::Show();
  mouse::Show();
  // The second Show must not be counted: otherwise the single Hide below would leave the pointer
  // visible.
  EXPECT_TRUE(mouse::Visible());
  mouse::Hide();
  EXPECT_FALSE(mouse::Visible()) << "show counter stops at 0";

  struct Case {
    int col, row;
    uint16_t x, y;
  };
  // Host cells count from 1 and are 8 virtual pixels wide and high: column 80 gives 79 * 8 = 632,
  // row 25 gives 24 * 8 = 192.
  for (const Case& c : {Case{1, 1, 0, 0}, Case{80, 25, 632, 192}, Case{41, 13, 320, 96}}) {
    mouse::HostEvent(c.col, c.row, mouse::kRight);
    r.ax = 3;
    Intr(0x33, r);
    EXPECT_EQ(r.cx, c.x);
    EXPECT_EQ(r.dx, c.y);
    EXPECT_EQ(r.bx, mouse::kRight);
  }
  mouse::SetHorizontalLimits(80, 160);
  mouse::SetVerticalLimits(16, 40);
  // The cell stands for (0, 192), which the limits pull to (80, 40). SetPosition is clamped by the
  // same limits.
  mouse::HostEvent(1, 25, 0);
  uint8_t b;
  uint16_t x, y;
  mouse::GetStatus(b, x, y);
  EXPECT_EQ(x, 80);
  EXPECT_EQ(y, 40);
  mouse::SetPosition(500, 0);
  mouse::GetStatus(b, x, y);
  EXPECT_EQ(x, 160);
  EXPECT_EQ(y, 16);
  mouse::SetInstalled(false);
  EXPECT_EQ(mouse::Reset(), 0);
}

TEST_F(BiosTest, SpeakerTellsTheFrontEnd) {
  speaker::Sound(440);
  speaker::NoSound();
  // 440 Hz becomes divisor 2711, and 1193182 / 2711 rounds down to 440 again. The timer writes
  // come while the gate is still shut, so one tone is reported, not one for each port write.
  EXPECT_EQ(fe_.tones, (std::vector<unsigned>{440, 0}));
}

}  // namespace
