// The ANSI interpreter: cursor movement and clamping, erasing, insert and
// delete, tab stops, SGR with the reverse-video flag, parameters modulo 256,
// replies, the ANSI-BBS clear, and ANSI sequences inside AVATAR output.
#include "emulation/ansi_interpreter.h"

#include <gtest/gtest.h>

#include "emulation/tests/fake_screen.h"

namespace tolvan::test {
namespace {

using namespace std::string_literals;

// Feeds escape sequences to a terminal and compares what reaches the fake screen: cells,
// attributes, cursor and replies. The movement, ground, erase and edit tests run tables through
// RunScreenCase, while the colour test prints an X after the sequences and reads its attribute.
// The remaining tests feed bytes in steps, because they look at the interpreter's state or at what
// one step leaves for the next.
constexpr Terminal kAnsi = Terminal::kAnsi;

// A case holds its name, the terminal, the input, the column and row where checking starts, the
// expected text row by row, the expected attributes, and the final cursor column and row. A count
// of 300 is 44 modulo 256, so from column 1 the X lands on 45; from column 70 the move stops at 80
// and the X then wraps to (1,2). Literals such as "\x1b" "A" are split because A to F would
// otherwise be read as further hex digits.
const ScreenCase kCursorCases[] = {
    {"up clamps at row 1", kAnsi, "\x1b[2;10H\x1b[5AX", 10, 1, {"X"}, {}, 11, 1},
    {"home without parameters", kAnsi, "\x1b[5;5H\x1b[HX", 1, 1, {"X"}, {}, 2, 1},
    {"zero parameters mean 1", kAnsi, "\x1b[5;5H\x1b[0;0HX", 1, 1, {"X"}, {}, 2, 1},
    {"f is a cursor position", kAnsi, "\x1b[3;4fX", 4, 3, {"X"}, {}, 5, 3},
    {"forward count modulo 256", kAnsi, "\x1b[300CX", 45, 1, {"X"}, {}, 46, 1},
    {"forward stops at the right edge", kAnsi, "\x1b[1;70H\x1b[300CX", 80, 1, {"X"}, {}, 1, 2},
    {"down and back", kAnsi, "\x1b[1;9H\x1b[3B\x1b[2DX", 7, 4, {"X"}, {}, 8, 4},
    {"position beyond the screen is clamped", kAnsi, "\x1b[99;99HX", 80, 24, {"X", " "}, {}, 1, 25},
    {"save and restore", kAnsi, "\x1b[5;10H\x1b[s\x1b[1;1HAB\x1b[uX", 10, 5, {"X"}, {}, 11, 5},
    {"ESC A B C move one cell", kAnsi, "\x1b[5;5H\x1b" "A\x1b" "C\x1b" "C\x1b" "BX", 7, 5, {"X"}, {}, 8, 5},
    {"ESC E goes to the next line start", kAnsi, "AB\x1b" "EC", 1, 1, {"AB", "C "}, {}, 2, 2},
    {"ESC D scrolls at the bottom", kAnsi, "\x1b[25;1HA\x1b" "DB", 1, 24, {"A ", " B"}, {}, 3, 25},
    {"ESC M at the top scrolls down", kAnsi, "A\x1bMB", 1, 1, {" B", "A "}, {}, 3, 1},
    {"unknown ESC byte is printed", kAnsi, "\x1bQ", 1, 1, {"Q "}, {}, 2, 1},
    {"ESC ESC starts again", kAnsi, "\x1b\x1b[2CX", 3, 1, {"X"}, {}, 4, 1},
    {"private marker ends the sequence", kAnsi, "\x1b[?7h", 1, 1, {"7h"}, {}, 3, 1},
    {"mode and key sequences are ignored", kAnsi, "\x1b[4h\x1b[1;2pX", 1, 1, {"X "}, {}, 2, 1},
};

TEST(Ansi, CursorMovement) {
  for (const auto& c : kCursorCases) RunScreenCase(c);
}

// The first case puts A in row 25 and then fills the last cell: the screen scrolls, A is found in
// row 24 and the cursor is at (1,25). Form feed ignores the blue background set before it and
// leaves character 0 in attribute 07. Such strings need the s suffix, since a plain literal would
// end at its first zero.
const ScreenCase kGroundCases[] = {
    {"last cell of the screen scrolls", kAnsi, "\x1b[25;1HA\x1b[25;80HB", 1, 24,
     {"A", " "}, {}, 1, 25},
    {"backspace always blanks", kAnsi, "AB\b", 1, 1, {"A "}, {}, 2, 1},
    {"backspace at column 1 blanks it", kAnsi, "A\r\b", 1, 1, {" "}, {}, 1, 1},
    {"line feed keeps the column", kAnsi, "AB\nC", 1, 1, {"AB ", "  C"}, {}, 4, 2},
    {"carriage return", kAnsi, "ABC\rX", 1, 1, {"XBC"}, {}, 2, 1},
    {"tab goes to the stop at column 8", kAnsi, "\tX", 8, 1, {"X"}, {}, 9, 1},
    {"tab from column 77 goes to the stop at 80", kAnsi, "\x1b[1;77H\tX", 77, 1, {"   X"}, {}, 1, 2},
    {"ESC H sets a stop", kAnsi, "\x1b[1;5H\x1bH\r\tX", 5, 1, {"X"}, {}, 6, 1},
    {"ESC I tabs", kAnsi, "\x1bIX", 8, 1, {"X"}, {}, 9, 1},
    {"form feed clears in attribute 7 and homes", kAnsi, "\x1b[44mAB\x0c", 1, 1, {"\0\0"s},
     {"\x07\x07"}, 1, 1},
    {"control bytes are glyphs", kAnsi, "\x01\x0e\x16\x19", 1, 1, {"\x01\x0e\x16\x19"}, {}, 5, 1},
};

TEST(Ansi, GroundState) {
  for (const auto& c : kGroundCases) RunScreenCase(c);
}

// Erased cells hold character 0 in the current attribute: 1;44 gives 1Fh. J and 1J work on whole
// rows, so J at (2,2) also removes the B in column 1, whereas K and 1K work on cells and 1K
// includes the one under the cursor. ANSI-BBS clears all and homes for J and 0J, but 0;0J still
// erases downwards.
const ScreenCase kEraseCases[] = {
    {"2J clears in the current attribute, cursor kept", kAnsi, "AB\x1b[1;44m\x1b[2J", 1, 1,
     {"\0\0\0"s}, {"\x1f\x1f\x1f"}, 3, 1},
    {"2J reaches the last cell", kAnsi, "\x1b[44m\x1b[2J", 80, 25, {"\0"s}, {"\x17"}, 1, 1},
    {"J erases from the cursor row down", kAnsi, "A\r\nB\r\nC\x1b[2;2H\x1b[J", 1, 1,
     {"A", "\0"s, "\0"s}, {}, 2, 2},
    {"1J erases up to the cursor row", kAnsi, "A\r\nB\r\nC\x1b[2;2H\x1b[1J", 1, 1,
     {"\0"s, "\0"s, "C"}, {}, 2, 2},
    {"3J does nothing", kAnsi, "A\x1b[3J", 1, 1, {"A"}, {}, 2, 1},
    {"K erases to the end of the line", kAnsi, "ABCDEF\x1b[1;3H\x1b[K", 1, 1, {"AB\0\0\0\0"s}, {}, 3, 1},
    {"1K erases to the cursor", kAnsi, "ABCDEF\x1b[1;3H\x1b[1K", 1, 1, {"\0\0\0DEF"s}, {}, 3, 1},
    {"2K erases the line", kAnsi, "ABCDEF\x1b[1;3H\x1b[2K", 1, 1, {"\0\0\0\0\0\0"s}, {}, 3, 1},
    {"BBS: J clears all and homes", Terminal::kAnsiBbs, "A\r\nB\r\nC\x1b[J", 1, 1,
     {"\0"s, "\0"s, "\0"s}, {}, 1, 1},
    {"BBS: 0J clears all too", Terminal::kAnsiBbs, "A\r\nB\x1b[0J", 1, 1, {"\0"s, "\0"s}, {}, 1, 1},
    {"BBS: 0;0J with a separator erases downwards", Terminal::kAnsiBbs, "A\r\nB\x1b[0;0J", 1, 1,
     {"A", "\0"s}, {}, 2, 2},
    {"BBS: 2J homes", Terminal::kAnsiBbs, "AB\x1b[2J", 1, 1, {"\0\0"s}, {}, 1, 1},
};

TEST(Ansi, Erasing) {
  for (const auto& c : kEraseCases) RunScreenCase(c);
}

// Inserted and uncovered cells are spaces here, not character 0. In the last case Y and Z stand in
// columns 79 and 80; one insertion at 79 moves Y to 80 and Z is lost.
const ScreenCase kEditCases[] = {
    {"insert lines", kAnsi, "A\r\nB\r\nC\x1b[2;1H\x1b[L", 1, 1, {"A", " ", "B", "C"}, {}, 1, 2},
    {"delete lines", kAnsi, "A\r\nB\r\nC\x1b[2;1H\x1b[M", 1, 1, {"A", "C", " "}, {}, 1, 2},
    {"insert two lines near the bottom", kAnsi, "\x1b[24;1HA\r\nB\x1b[24;1H\x1b[2L", 1, 24,
     {" ", " "}, {}, 1, 24},
    {"delete characters", kAnsi, "ABCDEF\x1b[1;2H\x1b[2P", 1, 1, {"ADEF  "}, {}, 2, 1},
    {"insert characters", kAnsi, "ABCDEF\x1b[1;2H\x1b[2@", 1, 1, {"A  BCDEF"}, {}, 2, 1},
    {"inserted characters push off the right edge", kAnsi, "\x1b[1;79HYZ\x1b[1;79H\x1b[@", 78, 1,
     {"  Y"}, {}, 79, 1},
};

TEST(Ansi, InsertAndDelete) {
  for (const auto& c : kEditCases) RunScreenCase(c);
}

struct SgrCase {
  const char* sequences;
  uint8_t expected;
};

// The attribute has the foreground in its low half and the background in its high half, with blink
// in bit 7. 37;44 gives 17h and reverse swaps it to 71h; red (4) set while reversed goes to the
// displayed background, giving 41h. ANSI numbers colours differently from the attribute: 31 is
// red, which is 4 in the attribute.
const SgrCase kSgrCases[] = {
    {"\x1b[1;33;44m", 0x1E},
    {"\x1b[0;37;44m\x1b[7m", 0x71},
    {"\x1b[0;37;44m\x1b[7m\x1b[31m", 0x41},
    {"\x1b[0;37;44m\x1b[7m\x1b[31m\x1b[0m", 0x07},
    {"\x1b[7m\x1b[27m", 0x07},
    {"\x1b[7m\x1b[1m", 0xF0},  // bright lands on the blink bit of the displayed attribute
    {"\x1b[m", 0x07},
    {"\x1b[32;41;5m", 0xC2},
    {"\x1b[1;5m\x1b[22;25m", 0x07},
    {"\x1b[2m", 0x07},
    {"\x1b[4m", 0x01},
    {"\x1b[1;24m", 0x0C},
    {"\x1b[44;8m", 0x11},
    {"\x1b[3;6;23;26;38;39;48;49;99m", 0x07},
    {"\x1b[1;2;3;4;5;6;7;8;9;10;11m", 0x88},  // P10 is 1011 mod 256: no effect
    {"\x1b[0;0;0;0;0;0;0;0;0;4;4m", 0x17},     // digits after the tenth ';' join P10: 44
    {"\x1b[0;0;0;0;0;0;0;0;0;300m", 0x17},     // 300 mod 256 = 44
};

TEST(Ansi, SelectGraphicRendition) {
  for (const auto& c : kSgrCases) {
    SCOPED_TRACE(Printable(c.sequences));
    StartTerminal(kAnsi);
    Feed(kAnsi, c.sequences);
    // The sequences leave the cursor at (1,1), so the X shows the attribute that text really gets.
    Feed(kAnsi, "X");
    EXPECT_EQ(Screen().at(1, 1).attr, c.expected);
  }
}

TEST(Ansi, TenthParameterAccumulates) {
  StartTerminal(kAnsi);
  // No final letter is sent, so the sequence stays open and its parameters can be read. The
  // eleventh number continues the tenth: 1011 modulo 256 is 243.
  Feed(kAnsi, "\x1b[1;2;3;4;5;6;7;8;9;10;11");
  EXPECT_EQ(emu::State().params[9], 243);
  EXPECT_EQ(emu::State().paramIndex, 10);
}

TEST(Ansi, Replies) {
  StartTerminal(kAnsi);
  Feed(kAnsi, "\x1b[5;10H\x1b[6n");
  EXPECT_EQ(Screen().replies, "\x1b[5;10R");
  Feed(kAnsi, "\x1b[5n\x1b[n");
  // The fake screen appends replies, so an unchanged string proves that neither 5n nor a bare n
  // was answered.
  EXPECT_EQ(Screen().replies, "\x1b[5;10R");
  Screen().replies.clear();
  Feed(kAnsi, "\x1b[25;80H\x1b[6n");
  EXPECT_EQ(Screen().replies, "\x1b[25;80R");
  Screen().replies.clear();
  Feed(kAnsi, "\x1bZ");
  EXPECT_EQ(Screen().replies, "AVT1, TOLVAN 1.0\r");
  // Nothing of the sequences reached the screen.
  EXPECT_EQ(Screen().Row(5), std::string(80, ' '));
}

TEST(Ansi, WorksOnWindowZeroWhateverTheAvatarWindow) {
  StartTerminal(Terminal::kAvt1Ansi);
  // Window 1 at (41,11)-(50,15) in attribute 1Fh becomes current.
  Feed(Terminal::kAvt1Ansi, "\x16\x16\x01\x1f\x0b\x29\x0f\x32\x16\x17\x01");
  // The sequences move and colour window 0; the text around them goes
  // through the AVATAR ground state into window 1.
  Feed(Terminal::kAvt1Ansi, "a\x1b[3;3H\x1b[31mb\x1b[6n");
  EXPECT_EQ(Screen().Text(41, 42, 11), "ab");
  // The red set just before b coloured window 0, so b keeps window 1's attribute.
  EXPECT_EQ(Screen().at(42, 11).attr, 0x1F);
  EXPECT_EQ(emu::Window0().cursorX, 3);
  EXPECT_EQ(emu::Window0().cursorY, 3);
  EXPECT_EQ(emu::Window0().attr, 0x04);
  EXPECT_EQ(Screen().replies, "\x1b[3;3R");
  Feed(Terminal::kAvt1Ansi, "\x1b[2J");
  // Window 0 is the full screen, so its clear also removes the text shown in window 1.
  EXPECT_EQ(Screen().at(1, 1).ch, 0);
  EXPECT_EQ(Screen().at(80, 25).attr, 0x04);
  EXPECT_EQ(Screen().at(41, 11).ch, 0);
}

TEST(Ansi, LevelOneOffReturnsToAnsi) {
  StartTerminal(Terminal::kAvt1);
  Feed(Terminal::kAvt1, "\x16\x1c\x1b[2CX");
  // ESC [2C moved the cursor from column 1 to 3; with level 1 on and no fallback it would have
  // been printed.
  EXPECT_EQ(Screen().at(3, 1).ch, 'X');
  // Ctrl-V Ctrl-] goes back to AVATAR level 1.
  Feed(Terminal::kAvt1, "\x16\x1d\x1b[1mY");
  EXPECT_EQ(Screen().Text(4, 8, 1), "\x1b[1mY");
}

}  // namespace
}  // namespace tolvan::test
