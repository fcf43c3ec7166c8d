// The window writer (the TTY emulation): controls, insert mode, the four
// writing directions, the wrap modes and their scrolling, in a small window
// away from the screen's corner so that window-relative positions are
// translated too.
#include "emulation/window_writer.h"

#include <gtest/gtest.h>

#include "emulation/tests/fake_screen.h"
#include "emulation/window_ops.h"

namespace tolvan::test {
namespace {

using emu::mode::kInsert;
using emu::mode::kReversed;
using emu::mode::kReversedLines;
using emu::mode::kVertical;

// Feeds bytes through the TTY terminal into a small window and compares what the fake screen shows
// afterwards. The tables hold the cases, and RunCase plays each one on a fresh terminal: it makes
// the window, writes the prior text, sets modes and cursor, feeds the input, then checks rows,
// both cursors and the surroundings. The last three tests set up their own window for the cursor
// lock, the attribute and clipping at the screen's edge. All of them work on the shared emulation
// state and fake screen, so StartTerminal has to come before the window is set up.
constexpr int kLeft = 11, kTop = 6;

// The tables fill this by position, so the order of the fields matters. The rows must be padded
// with spaces to the full width, one string per window line. In modes the wrap number 0 to 3 is
// combined with the direction and insert flags, as in 1 | kReversed.
struct WriterCase {
  const char* name;
  int width, height;
  std::string before;  // written first, left-to-right from (1, 1), modes 0
  uint8_t modes;
  int startX, startY;
  std::string input;
  std::vector<std::string> rows;  // the whole window afterwards
  int cursorX, cursorY;           // window-relative
};

// Both edges are inclusive: 4 by 3 cells give columns 11 to 14 and rows 6 to 8. Ownership of the
// cursor passes from window 0 to window 1, because RunCase also expects the screen's cursor to
// follow this window.
emu::EmuWindow& MakeWindow(int width, int height) {
  emu::EmuWindow& w = emu::State().windows[1];
  w.left = kLeft, w.top = kTop;
  w.right = static_cast<uint8_t>(kLeft + width - 1);
  w.bottom = static_cast<uint8_t>(kTop + height - 1);
  w.attr = 0x1E;
  emu::State().windows[0].cursorOwner = 0;
  w.cursorOwner = 1;
  emu::State().current = 1;
  emu::WinGotoXY(w, 1, 1);
  return w;
}

std::vector<std::string> WindowRows(int width, int height) {
  std::vector<std::string> rows;
  for (int y = 0; y < height; ++y) rows.push_back(Screen().Text(kLeft, kLeft + width - 1, kTop + y));
  return rows;
}

// The prior text is fed before the case's modes are set, so it runs left to right even in a
// reversed or insert case. Only then do the modes and the start position apply.
void RunCase(const WriterCase& c) {
  SCOPED_TRACE(std::string(c.name) + ": " + Printable(c.input));
  StartTerminal(Terminal::kTty);
  emu::EmuWindow& w = MakeWindow(c.width, c.height);
  Feed(Terminal::kTty, c.before);
  w.modes = c.modes;
  emu::WinGotoXY(w, c.startX, c.startY);
  Feed(Terminal::kTty, c.input);
  EXPECT_EQ(WindowRows(c.width, c.height), c.rows);
  EXPECT_EQ(w.cursorX, c.cursorX);
  EXPECT_EQ(w.cursorY, c.cursorY);
  // Window column 2 is screen column 12, as the window starts at column 11.
  EXPECT_EQ(Screen().cursorX, kLeft + c.cursorX - 1);
  EXPECT_EQ(Screen().cursorY, kTop + c.cursorY - 1);
  // Nothing outside the window was touched.
  EXPECT_EQ(Screen().Row(kTop - 1), std::string(80, ' '));
  EXPECT_EQ(Screen().Row(kTop + c.height), std::string(80, ' '));
  EXPECT_EQ(Screen().Text(1, kLeft - 1, kTop), std::string(kLeft - 1, ' '));
}

// The scroll comes with the character that fills the last cell, not with the one after it: in a 4
// by 3 window the twelve letters A to L already leave an empty bottom row with the cursor at (1,
// 3), and M then lands there. In the clockwise case a to j run round the border, and k and l
// overwrite a and b, leaving the cursor at (3, 1).
const WriterCase kWrapCases[] = {
    {"wrap 0 to the next line", 4, 3, "", 0, 1, 1, "ABCDE", {"ABCD", "E   ", "    "}, 2, 2},
    {"wrap 0 at the last cell scrolls up", 4, 3, "", 0, 1, 1, "ABCDEFGHIJKLM",
     {"EFGH", "IJKL", "M   "}, 2, 3},
    {"last column of the last line: cursor to column 1", 4, 3, "", 0, 1, 1, "ABCDEFGHIJKL",
     {"EFGH", "IJKL", "    "}, 1, 3},
    {"wrap 3 overwrites the last column", 4, 3, "", 3, 1, 1, "ABCDEF", {"ABCF", "    ", "    "}, 4, 1},
    {"wrap 1 turns the corners clockwise", 4, 3, "", 1, 1, 1, "abcdefghijkl",
     {"klcd", "j  e", "ihgf"}, 3, 1},
    {"wrap 2 serpentine", 4, 3, "", 2, 1, 1, "ABCDEFGHI", {"ABCD", "HGFE", "I   "}, 2, 3},
    {"wrap 2 serpentine scrolls at the bottom", 3, 2, "", 2, 1, 1, "ABCDEFG", {"FED", "G  "}, 2, 2},
    {"right-to-left wrap 0", 4, 3, "", kReversed, 4, 1, "ABCDE", {"DCBA", "   E", "    "}, 3, 2},
    {"top-to-bottom wrap 0", 3, 3, "", kVertical, 1, 1, "ABCD", {"AD ", "B  ", "C  "}, 2, 2},
    {"bottom-to-top wrap 0", 3, 3, "", kVertical | kReversed, 1, 3, "ABCD", {"C  ", "B  ", "AD "}, 2, 2},
    {"vertical at the last column scrolls left", 2, 2, "", kVertical, 1, 1, "ABCDE", {"CE", "D "}, 2, 2},
    {"reversed line order goes up", 4, 3, "", kReversedLines, 1, 3, "ABCDE", {"    ", "E   ", "ABCD"}, 2, 2},
    {"reversed line order scrolls down at the top", 3, 2, "", kReversedLines, 1, 2, "ABCDEFG",
     {"G  ", "DEF"}, 2, 1},
    {"turn the corner from right-to-left at column 1", 3, 3, "", 1 | kReversed, 2, 3, "ABC",
     {"   ", "C  ", "BA "}, 1, 1},
};

TEST(WindowWriter, WrapModesAndDirections) {
  for (const auto& c : kWrapCases) RunCase(c);
}

// A tab from column 3 leads to column 11, where X is written, and the cursor ends at 12; from
// column 5 of 10 it stops at column 10. In wrap 2 the carriage return goes to column 1 and turns
// the direction leftwards, so X at column 1 is at once at the edge: the next line runs rightwards
// again, and Y leaves the cursor at (2, 2).
const WriterCase kControlCases[] = {
    {"backspace is destructive", 6, 2, "", 0, 1, 1, "ABC\b", {"AB    ", "      "}, 3, 1},
    {"backspace at column 1 stays and blanks it", 6, 2, "A", 0, 1, 1, "\b", {"      ", "      "}, 1, 1},
    {"backspace right-to-left moves right", 6, 2, "ABCDEF", kReversed, 3, 1, "\b",
     {"ABC EF", "      "}, 4, 1},
    {"tab moves exactly 8 cells", 20, 2, "", 0, 3, 1, "\tX", {"          X         ", std::string(20, ' ')}, 12, 1},
    {"tab stops at the edge", 10, 2, "", 0, 5, 1, "\tX", {"         X", std::string(10, ' ')}, 1, 2},
    {"line feed keeps the column", 5, 3, "", 0, 3, 1, "A\nB", {"  A  ", "   B ", "     "}, 5, 2},
    {"line feed at the bottom scrolls", 4, 2, "", 0, 1, 1, "A\nB\nC", {" B  ", "  C "}, 4, 2},
    {"line feed in reversed order at the top keeps the last line", 3, 3, "ABCDEFGH",
     kReversedLines, 1, 1, "\n", {"   ", "ABC", "GH "}, 1, 1},
    {"carriage return left-to-right", 5, 2, "", 0, 1, 1, "ABC\rX", {"XBC  ", "     "}, 2, 1},
    {"carriage return right-to-left goes to the right edge", 5, 2, "", kReversed, 3, 1, "\rX",
     {"    X", "     "}, 4, 1},
    {"carriage return in wrap 2 flips the direction", 5, 2, "", 2, 3, 1, "\rXY",
     {"X    ", "Y    "}, 2, 2},
    {"carriage return ends wrap 1", 5, 3, "", 1 | kVertical, 2, 2, "\rXY", {"     ", "XY   ", "     "}, 3, 2},
    {"bell writes nothing", 4, 2, "", 0, 1, 1, "\a", {"    ", "    "}, 1, 1},
    {"other control codes are glyphs", 4, 2, "", 0, 1, 1, "\x01\x1b\x0c", {"\x01\x1b\x0c ", "    "}, 4, 1},
};

TEST(WindowWriter, Controls) {
  for (const auto& c : kControlCases) RunCase(c);
}

// Prior texts stop short of the window's last cell, since filling it would scroll the window
// before the case starts. "A B C D" wraps in two columns to one letter per line, so pushing down
// moves column 1 and drops D. The tab at column 2 of 22 moves only B to F, to columns 10 to 14; O
// to T in columns 15 to 20 stay where they are.
const WriterCase kInsertCases[] = {
    {"insert pushes the line right", 6, 2, "ABCDEF", kInsert, 2, 1, "X", {"AXBCDE", "      "}, 3, 1},
    {"insert near the right edge overwrites", 6, 2, "ABCDEF", kInsert, 5, 1, "X", {"ABCDXF", "      "}, 6, 1},
    {"insert right-to-left pushes left", 6, 2, "ABCDEF", kInsert | kReversed, 3, 1, "X",
     {"BCXDEF", "      "}, 2, 1},
    {"insert top-to-bottom pushes down", 2, 4, "A B C D", kInsert | kVertical, 1, 1, "X",
     {"X ", "A ", "B ", "C "}, 1, 2},
    {"insert backspace pulls the rest back", 6, 2, "ABCDEF", kInsert, 4, 1, "\b",
     {"AB EF ", "      "}, 3, 1},
    {"insert line feed opens a line, keeping the last", 3, 3, "ABCDEFGH", kInsert, 2, 2, "\n",
     {"ABC", "   ", "GH "}, 2, 3},
    {"insert tab shifts by 8", 22, 1, "ABCDEFGHIJKLMNOPQRST", kInsert, 2, 1, "\t",
     {"A        BCDEFOPQRST  "}, 10, 1},
};

TEST(WindowWriter, InsertMode) {
  for (const auto& c : kInsertCases) RunCase(c);
}

// With the lock set the cursor does not advance, so A, B and C all go to the first cell and only C
// remains.
TEST(WindowWriter, CursorLockWritesInPlace) {
  StartTerminal(Terminal::kTty);
  emu::EmuWindow& w = MakeWindow(5, 2);
  w.cursorLock = 1;
  Feed(Terminal::kTty, "ABC");
  EXPECT_EQ(Screen().Text(kLeft, kLeft + 4, kTop), "C    ");
  EXPECT_EQ(w.cursorX, 1);
}

// The third cell was never written and still has the blank screen's attribute 07.
TEST(WindowWriter, AttributeComesFromTheWindow) {
  StartTerminal(Terminal::kTty);
  MakeWindow(5, 2);
  Feed(Terminal::kTty, "AB");
  EXPECT_EQ(Screen().Attrs(kLeft, kLeft + 2, kTop), "\x1e\x1e\x07");
}

// The window is 123 columns wide, so the text does not wrap at the screen's edge: D to G fall on
// columns 81 to 84 and are dropped, as is KLM on row 26. The window's cursor still counts them and
// ends at (4, 3).
TEST(WindowWriter, WindowPartlyOffTheScreenIsClipped) {
  StartTerminal(Terminal::kTty);
  emu::EmuWindow& w = emu::State().windows[0];
  w.left = 78, w.top = 24, w.right = 200, w.bottom = 100;
  Feed(Terminal::kTty, "ABCDEFG\r\nHIJ\r\nKLM");
  EXPECT_EQ(Screen().Text(78, 80, 24), "ABC");
  EXPECT_EQ(Screen().Text(78, 80, 25), "HIJ");
  EXPECT_EQ(w.cursorX, 4);
  EXPECT_EQ(w.cursorY, 3);
}

}  // namespace
}  // namespace tolvan::test
