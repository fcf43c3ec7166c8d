// The AVATAR interpreter: level 0+ (attributes, moves, clears, character
// repeat) and level 1 (windows, writing directions, wrap modes, insert,
// scrolling boxes, screen queries, pattern repeat), DLE quoting, the
// restricted escape, the prefix states while level 1 is off, and the bounds
// on what one pattern repeat may make the terminal do.
#include "emulation/avatar_interpreter.h"

#include <gtest/gtest.h>

#include <chrono>

#include "emulation/tests/fake_screen.h"
#include "platform/bios.h"

namespace tolvan::test {
namespace {

using namespace std::string_literals;

// Drives the AVATAR interpreter with byte strings built by small helpers and checks the fake
// screen, the replies, the pauses and the shared emulation state. Most commands are covered by
// tables of independent cases, grouped by what they act on: cursor and attributes, edits,
// scrolling, windows, writing modes, repeats and quoting. The later tests keep one terminal
// through several feeds, to follow settings across a reset or window switch and to show that
// repeats stay within their limits and leave the interpreter in its ground state.
constexpr Terminal kAvt = Terminal::kAvt1;

// Bytes from numbers: B({22, 1, 0x9F}) is Ctrl-V Ctrl-A 9Fh.
std::string B(std::initializer_list<int> bytes) {
  std::string s;
  // Appending single characters keeps zero bytes, which a C string would cut off; several commands
  // take 0 as an argument.
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

// Ctrl-V followed by a command and its arguments.
std::string V(std::initializer_list<int> command) { return "\x16" + B(command); }

// The caller gives the column first, but the command carries the row first: Goto(10, 5) sends 16h
// 08h 05h 0Ah.
std::string Goto(int column, int row) { return V({8, row, column}); }

// Window 1 at (11,6)-(20,10), attribute 1Fh, made current.
const std::string kWindow1 = V({22, 1, 0x1F, 6, 11, 10, 20}) + V({23, 1});

// Bit 7 of an attribute argument is dropped, so 9Fh becomes 1Fh, and blink needs its own command.
// In the movement case the cursor goes from (10,5) up to row 4, right to column 12, down to row 6
// and left to column 11. The repeated character is interpreted like a received one: two backspaces
// after AB blank both letters and end in column 1.
const ScreenCase kLevelZeroCases[] = {
    {"attribute without blink", kAvt, V({1, 0x9F}) + "X", 1, 1, {"X"}, {"\x1f"}, 2, 1},
    {"blink", kAvt, V({1, 0x1F}) + V({2}) + "X", 1, 1, {"X"}, {"\x9f"}, 2, 1},
    {"goto row 5 column 10", kAvt, Goto(10, 5) + "X", 10, 5, {"X"}, {}, 11, 5},
    {"up, down, left, right", kAvt, Goto(10, 5) + V({3}) + V({6}) + V({6}) + V({4}) + V({4}) + V({5}) + "X",
     11, 6, {"X"}, {}, 12, 6},
    {"moves are clamped", kAvt, V({3}) + V({5}) + "X", 1, 1, {"X"}, {}, 2, 1},
    {"clear to the end of the line", kAvt, "ABCDEF" + Goto(3, 1) + V({1, 0x12}) + V({7}), 1, 1,
     {"AB    "}, {"\x07\x07\x12\x12\x12\x12"}, 3, 1},
    {"character repeat", kAvt, B({25, '*', 3}), 1, 1, {"*** "}, {}, 4, 1},
    {"character repeat of zero", kAvt, B({25, '*', 0}) + "X", 1, 1, {"X "}, {}, 2, 1},
    {"character repeat of a control", kAvt, "AB" + B({25, 8, 2}), 1, 1, {"   "}, {}, 1, 1},
    {"Ctrl-L clears with the clear attribute and homes", kAvt, "AB\x0c", 1, 1, {"\0\0"s},
     {"\x07\x07"}, 1, 1},
    {"AVT0 clears in attribute 3", Terminal::kAvt0, "AB\x0c", 1, 1, {"\0\0"s}, {"\x03\x03"}, 1, 1},
    {"AVT0 writes in attribute 3", Terminal::kAvt0, "A", 1, 1, {"A"}, {"\x03"}, 2, 1},
    {"AVT0 backspace keeps the character", Terminal::kAvt0, "AB\b", 1, 1, {"AB"}, {}, 2, 1},
    {"AVT1 backspace blanks", kAvt, "AB\b", 1, 1, {"A "}, {}, 2, 1},
    {"glyphs for the other control bytes", kAvt, B({1, 0x0E, 0x17, 0x1A, 0x1C}), 1, 1,
     {B({1, 0x0E, 0x17, 0x1A, 0x1C})}, {}, 6, 1},
    {"unknown command is ignored", kAvt, V({0x7F}) + "X", 1, 1, {"X"}, {}, 2, 1},
};

TEST(Avatar, LevelZeroPlus) {
  for (const auto& c : kLevelZeroCases) RunScreenCase(c);
}

// Insert mode lasts until another command arrives, except a window switch: the move right ends it,
// so X replaces B in ABC. The fills take the attribute, for 13 also the character, then rows and
// columns; 2 and 3 at (2,2) cover rows 2 to 3 and columns 2 to 4, leave the cursor in place and
// make the attribute current. Command 33 uses screen coordinates even with window 1 current. With
// the cursor locked, A, B and then C all land in the same cell.
const ScreenCase kEditCases[] = {
    {"insert mode pushes the line", kAvt, "ABC" + Goto(1, 1) + V({9}) + "XY", 1, 1, {"XYABC"}, {}, 3, 1},
    {"any other command ends insert mode", kAvt, "ABC" + Goto(1, 1) + V({9}) + V({6}) + "X", 1, 1,
     {"AXC"}, {}, 3, 1},
    {"window switch keeps insert mode", kAvt, "ABC" + Goto(1, 1) + V({9}) + V({23, 0}) + "X", 1, 1,
     {"XABC"}, {}, 2, 1},
    {"delete the next character", kAvt, "ABCDEF" + Goto(2, 1) + V({14}), 1, 1, {"ABDEF "}, {}, 2, 1},
    {"fill with spaces sets the attribute", kAvt, Goto(2, 2) + V({12, 0x4E, 2, 3}) + "X", 1, 1,
     {"    ", " X  ", "    "}, {"\x07\x07\x07\x07", "\x07\x4e\x4e\x4e", "\x07\x4e\x4e\x4e"}, 3, 2},
    {"fill with a character", kAvt, Goto(2, 2) + V({13, 0x30, '#', 1, 2}), 1, 2, {" ## "},
     {"\x07\x30\x30\x07"}, 2, 2},
    {"fill is clipped to the window", kAvt, Goto(79, 25) + V({13, 0x30, '#', 9, 9}), 78, 25,
     {" ##"}, {}, 79, 25},
    {"recolour the cursor cell", kAvt, "AB" + Goto(1, 1) + V({20, 0x5A}), 1, 1, {"AB"}, {"\x5a\x07"}, 1, 1},
    {"recolour to the end of the line", kAvt, "ABCD" + Goto(2, 1) + V({48, 0x21}), 1, 1, {"ABCD"},
     {"\x07\x21\x21\x21"}, 2, 1},
    {"recolour to the start of the line", kAvt, "ABCD" + Goto(2, 1) + V({49, 0x21}), 1, 1, {"ABCD"},
     {"\x21\x21\x07\x07"}, 2, 1},
    {"write a cell at a screen position", kAvt, kWindow1 + V({33, 'Q', 0x4F, 25, 80}), 80, 25, {"Q"},
     {"\x4f"}, 11, 6},
    {"cursor lock", kAvt, V({47, '['}) + "AB" + V({47, ']'}) + "C", 1, 1, {"C "}, {}, 2, 1},
};

TEST(Avatar, Editing) {
  for (const auto& c : kEditCases) RunScreenCase(c);
}

// Leaves the cursor at (6,3), which the box scrolls below must not move.
const std::string kThreeRows = "ABCDE\r\nFGHIJ\r\nKLMNO";

// The box arguments are count, top, left, bottom and right. Scrolling rows 2 to 3, columns 2 to 4
// up by one moves LMN between F and J and blanks the middle of the last row. Line insertion works
// at the cursor row, but deletion takes the row after it; likewise a column is inserted at the
// cursor and deleted one to its right, so from column 2 the C goes.
const ScreenCase kScrollCases[] = {
    {"box up", kAvt, kThreeRows + V({10, 1, 2, 2, 3, 4}), 1, 1, {"ABCDE", "FLMNJ", "K   O"}, {}, 6, 3},
    {"box down", kAvt, kThreeRows + V({11, 1, 2, 2, 3, 4}), 1, 1, {"ABCDE", "F   J", "KGHIO"}, {}, 6, 3},
    {"box left", kAvt, kThreeRows + V({60, 2, 1, 1, 2, 5}), 1, 1, {"CDE  ", "HIJ  ", "KLMNO"}, {}, 6, 3},
    {"box right", kAvt, kThreeRows + V({62, 2, 1, 1, 2, 5}), 1, 1, {"  ABC", "  FGH", "KLMNO"}, {}, 6, 3},
    {"count 0 blanks the whole screen", kAvt, kThreeRows + V({10, 0, 1, 1, 25, 80}), 1, 1,
     {"     ", "     ", "     "}, {}, 6, 3},
    {"box beyond the screen is clipped", kAvt, kThreeRows + V({10, 1, 2, 1, 255, 255}), 1, 1,
     {"ABCDE", "KLMNO", "     "}, {}, 6, 3},
    {"insert a line", kAvt, kThreeRows + Goto(2, 2) + V({43}), 1, 1, {"ABCDE", "     ", "FGHIJ", "KLMNO"},
     {}, 2, 2},
    {"delete the line after the cursor", kAvt, kThreeRows + Goto(2, 1) + V({45}), 1, 1,
     {"ABCDE", "KLMNO", "     "}, {}, 2, 1},
    {"insert a column across the line", kAvt, kThreeRows + Goto(2, 1) + V({44}), 1, 1,
     {"A BCDE", "F GHIJ", "K LMNO"}, {}, 2, 1},
    {"delete the column after the cursor", kAvt, kThreeRows + Goto(2, 1) + V({46}), 1, 1,
     {"ABDE ", "FGIJ ", "KLNO "}, {}, 2, 1},
};

TEST(Avatar, ScrollingAndLines) {
  for (const auto& c : kScrollCases) RunScreenCase(c);
}

// Expected positions are screen coordinates, while Goto counts within the window: (3,2) in window
// 1 is (13,7) on the screen. The window is ten columns wide, so 0 to 9 fill its first row and AB
// starts the second. When window 1 is redefined with the cursor at (15,8), the next character
// still lands there, although that cell is now column 4, row 2 of the window. Redefining window 0
// or giving a right edge left of the left edge changes nothing.
const ScreenCase kWindowCases[] = {
    {"text goes into the window", kAvt, kWindow1 + "0123456789AB", 11, 6, {"0123456789", "AB        "},
     {std::string(10, '\x1f')}, 13, 7},
    {"window scrolls on its own", kAvt, kWindow1 + Goto(1, 5) + "\nX", 11, 9, {"          ", "X         "},
     {}, 12, 10},
    {"goto is relative to the window", kAvt, kWindow1 + Goto(3, 2) + "X", 13, 7, {"X"}, {}, 14, 7},
    {"window 0 cannot be redefined", kAvt, V({22, 0, 0x1F, 6, 11, 10, 20}) + "X", 1, 1, {"X"}, {"\x07"}, 2, 1},
    {"a window with right left of left is ignored", kAvt,
     V({22, 2, 0x1F, 6, 20, 10, 11}) + V({23, 2}) + "X", 1, 1, {"X"}, {"\x07"}, 2, 1},
    {"switching back returns to the own cursor", kAvt, "AB" + kWindow1 + "xy" + V({23, 0}) + "C", 1, 1,
     {"ABC"}, {}, 4, 1},
    {"clear the window", kAvt, kWindow1 + "abc\x0c", 11, 6, {"\0\0\0"s}, {"\x1f\x1f\x1f"}, 11, 6},
    {"recolour another window", kAvt, kWindow1 + V({23, 0}) + V({21, 1, 0x70}), 10, 6, {"    "},
     {"\x07\x70\x70\x70"}, 1, 1},
    {"redefining the current window keeps the screen position", kAvt,
     kWindow1 + Goto(5, 3) + V({22, 1, 0x2E, 7, 12, 12, 30}) + "X", 15, 8, {"X"}, {"\x2e"}, 16, 8},
    {"window beyond the screen is clipped", kAvt, V({22, 3, 0x1F, 25, 79, 255, 255}) + V({23, 3}) + "ABCD",
     78, 25, {" AB"}, {}, 80, 25},
    {"restricted ESC [2J clears the window only", kAvt, kWindow1 + "ab\x1b[2J", 10, 6,
     {" \0\0"s}, {"\x07\x1f\x1f"}, 13, 6},
};

TEST(Avatar, Windows) {
  for (const auto& c : kWindowCases) RunScreenCase(c);
}

// The small window is four columns by three rows. Turning the corner runs clockwise round its
// edge: a to j fill the ten border cells, then k and l overwrite a and b. Serpentine writes the
// second row from right to left, so E stands under D. Without wrapping the cursor stays in column
// 4, where F replaces E. With reversed line order ABCD fills row 3 and E goes to row 2; after the
// switch back the line feed moves down again.
const ScreenCase kModeCases[] = {
    {"vertical writing", kAvt, V({30}) + "ABC" + V({31}) + "D", 1, 1, {"A ", "B ", "C ", "D "}, {}, 2, 4},
    {"reversed direction", kAvt, Goto(5, 1) + V({41}) + "ABC" + V({40}) + "D", 1, 1, {" DCBA"}, {}, 3, 1},
    {"turn the corner in a window", kAvt, V({22, 1, 7, 1, 1, 3, 4}) + V({23, 1}) + V({15}) + "abcdefghijkl", 1, 1,
     {"klcd", "j  e", "ihgf"}, {}, 3, 1},
    {"serpentine", kAvt, V({22, 1, 7, 1, 1, 3, 4}) + V({23, 1}) + V({35}) + "ABCDEFGHI", 1, 1,
     {"ABCD", "HGFE", "I   "}, {}, 2, 3},
    {"no wrap", kAvt, V({22, 1, 7, 1, 1, 3, 4}) + V({23, 1}) + V({34}) + "ABCDEF", 1, 1, {"ABCF"}, {}, 4, 1},
    {"wrap 0 again", kAvt, V({22, 1, 7, 1, 1, 3, 4}) + V({23, 1}) + V({34}) + V({36}) + "ABCDEF", 1, 1,
     {"ABCD", "EF  "}, {}, 3, 2},
    {"reversed line order", kAvt, V({22, 1, 7, 1, 1, 3, 4}) + V({23, 1}) + Goto(1, 3) + V({37}) + "ABCDE" +
     V({38}) + "\n", 1, 1, {"    ", "E   ", "ABCD"}, {}, 2, 3},
};

TEST(Avatar, WritingModes) {
  for (const auto& c : kModeCases) RunScreenCase(c);
}

// A pattern is its length, that many bytes, then the count; length 0 has no count, so the X after
// it is plain text. The length counts bytes after DLE quoting: the quoted P is one byte, 10h. In
// the nested case the pattern is seven bytes long, and the attribute it sets carries over, so the
// second round is 1Eh from its first x. In the command case B overwrites A on each of three
// rounds.
const ScreenCase kRepeatCases[] = {
    {"pattern repeat", kAvt, V({25, 2, 'A', 'B', 3}), 1, 1, {"ABABAB "}, {}, 7, 1},
    {"pattern of length 0", kAvt, V({25, 0}) + "X", 1, 1, {"X"}, {}, 2, 1},
    {"pattern with count 0", kAvt, V({25, 2, 'A', 'B', 0}) + "X", 1, 1, {"X "}, {}, 2, 1},
    {"nested repeats", kAvt, V({25, 7}) + B({25, 'x', 2}) + V({1, 0x1E}) + "-" + B({2}), 1, 1,
     {"xx-xx-"}, {"\x07\x07\x1e\x1e\x1e\x1e"}, 7, 1},
    {"pattern holding a pattern", kAvt, V({25, 6}) + V({25, 1, 'o', 3}) + "|" + B({2}), 1, 1,
     {"ooo|ooo| "}, {}, 9, 1},
    {"commands in a pattern", kAvt, V({25, 4}) + "A" + V({5}) + "B" + B({3}), 1, 1, {"BBB "}, {}, 4, 1},
    {"a quoted DLE in a pattern is a glyph", kAvt, V({25, 2}) + "\x10P" "A" + B({2}), 1, 1,
     {"\x10" "A\x10" "A"}, {}, 5, 1},
};

TEST(Avatar, Repeats) {
  for (const auto& c : kRepeatCases) RunScreenCase(c);
}

// DLE turns V (56h) into 16h, which then acts as Ctrl-V. A DLE after a DLE keeps the quoting
// pending, so 62h still becomes 22h. When the restricted escape meets a byte other than ESC [2J
// allows, the bytes held so far are printed as well: ESC [2K shows four characters. Within a
// pattern the ANSI fallback does not apply, so ESC [1m is printed there and changes no attribute.
const ScreenCase kQuotingCases[] = {
    {"DLE quotes a control", kAvt, "\x10V" + B({1, 0x1F}) + "X", 1, 1, {"X"}, {"\x1f"}, 2, 1},
    {"DLE keeps the low six bits", kAvt, "\x10\x41\x10\x10\x62", 1, 1, {"\x01\x22"}, {}, 3, 1},
    {"DLE quoting off shows DLE", kAvt, V({61, 'R'}) + "\x10V", 1, 1, {"\x10V"}, {}, 3, 1},
    {"DLE quoting back on", kAvt, V({61, 'R'}) + V({61, 'C'}) + "\x10V" + B({1, 0x1F}) + "X", 1, 1, {"X"},
     {"\x1f"}, 2, 1},
    {"AVT0 has no DLE quoting", Terminal::kAvt0, "\x10" "A", 1, 1, {"\x10" "A"}, {}, 3, 1},
    {"escape without fallback is literal", kAvt, "\x1b[1m", 1, 1, {"\x1b[1m"}, {}, 5, 1},
    {"restricted escape, other byte after ESC", kAvt, "\x1bQ", 1, 1, {"\x1bQ"}, {}, 3, 1},
    {"restricted escape, other byte after ESC [ 2", kAvt, "\x1b[2K", 1, 1, {"\x1b[2K"}, {}, 5, 1},
    {"restricted ESC [ 2 J clears, cursor kept", kAvt, "AB" + V({1, 0x17}) + "\x1b[2J", 1, 1, {"\0\0\0"s},
     {"\x17\x17\x17"}, 3, 1},
    {"fallback takes full ANSI", Terminal::kAvt1Ansi, "\x1b[1;31mX", 1, 1, {"X"}, {"\x0c"}, 2, 1},
    {"no fallback inside a pattern", Terminal::kAvt1Ansi, V({25, 4}) + "\x1b[1m" + B({1}), 1, 1,
     {"\x1b[1m"}, {"\x07\x07\x07\x07"}, 5, 1},
    {"AVT0 with fallback", Terminal::kAvt0Ansi, "\x1b[2;3HX", 3, 2, {"X"}, {"\x03"}, 4, 2},
};

TEST(Avatar, QuotingAndEscapes) {
  for (const auto& c : kQuotingCases) RunScreenCase(c);
}

TEST(Avatar, Replies) {
  StartTerminal(kAvt);
  Feed(kAvt, V({17, 17}));
  EXPECT_EQ(Screen().replies, "AVT1, TOLVAN 1.0\r");
  Screen().replies.clear();
  Feed(kAvt, V({17, 1}) + V({58, 'x'}));
  EXPECT_EQ(Screen().replies, "\x16:0");
  Screen().replies.clear();
  // Without the fallback the escape bytes are printed, so the C keeps attribute 07. A query reply
  // repeats the row and column and adds attribute and character; row 30, column 90 is off the
  // screen and gives two zeros.
  Feed(kAvt, "\x1b[1;31m" + Goto(5, 3) + "C" + V({63, 3, 5}) + V({63, 30, 90}));
  EXPECT_EQ(Screen().replies, B({0x16, 0x21, 3, 5, 0x07, 'C', 0x16, 0x21, 30, 90, 0, 0}));

  // With level 1 off the prefix states answer Ctrl-V Ctrl-Q Ctrl-Q.
  StartTerminal(Terminal::kAnsi);
  Feed(Terminal::kAnsi, B({22, 17, 17}));
  EXPECT_EQ(Screen().replies, "AVT1, TOLVAN 1.0\r");
  // The byte after Ctrl-V Ctrl-Q is swallowed even when it completes nothing, so Y is in column 1.
  Feed(Terminal::kAnsi, B({22, 17, 'x'}) + "Y");
  EXPECT_EQ(Screen().Text(1, 2, 1), "Y ");

  StartTerminal(Terminal::kAvt0);
  Feed(Terminal::kAvt0, V({17, 17}));
  EXPECT_EQ(Screen().replies, "AVT0, TOLVAN 1.0\r");
}

TEST(Avatar, PauseFlushAndReset) {
  StartTerminal(kAvt);
  Feed(kAvt, V({42, 5}) + V({42, 0}) + V({24}));
  // An argument of 0 asks for the longest pause, 36000 tenths of a second, which is one hour.
  EXPECT_EQ(Screen().pauses, (std::vector<uint16_t>{5, 36000}));
  EXPECT_EQ(Screen().flushes, 1);

  // After the reset: window 0, attribute 7, horizontal, DLE quoting on.
  Feed(kAvt, kWindow1 + V({1, 0x4E}) + V({30}) + V({61, 'R'}) + V({18}) + "AB\x10V" + B({1, 0x1F}) + "C");
  EXPECT_EQ(Screen().Text(1, 3, 1), "ABC");
  EXPECT_EQ(Screen().at(1, 1).attr, 0x07);
  EXPECT_EQ(Screen().at(3, 1).attr, 0x1F);
  EXPECT_EQ(emu::State().current, 0);
}

TEST(Avatar, LevelOneOffPassesCtrlVOn) {
  StartTerminal(kAvt);
  Feed(kAvt, V({28}) + B({22, 'x'}));
  EXPECT_EQ(Screen().Text(1, 2, 1), "\x16x");
  // Ctrl-V Ctrl-] is still recognised with level 1 off, which is the way back.
  Feed(kAvt, B({22, 29}) + V({1, 0x1F}) + "Y");
  EXPECT_EQ(Screen().at(3, 1).attr, 0x1F);
}

TEST(Avatar, CursorStyles) {
  StartTerminal(kAvt);
  emu::State().biosCursorShape = 0x0607;
  Feed(kAvt, V({39, 3}));
  EXPECT_EQ(pc::bios::CursorShape(), 0x0007);
  Feed(kAvt, V({39, 2}));
  // Hidden is a start line of 1 past an end line of 0.
  EXPECT_EQ(pc::bios::CursorShape(), 0x0100);
  Feed(kAvt, V({39, 9}));  // re-applies the stored style: hidden is stored as block
  EXPECT_EQ(pc::bios::CursorShape(), 0x0007);
  Feed(kAvt, V({39, 1}));
  EXPECT_EQ(pc::bios::CursorShape(), 0x0607);
  // Each window keeps its style and the hardware cursor takes it on a switch.
  Feed(kAvt, kWindow1 + V({39, 3}) + V({23, 0}));
  EXPECT_EQ(pc::bios::CursorShape(), 0x0607);
  Feed(kAvt, V({23, 1}));
  EXPECT_EQ(pc::bios::CursorShape(), 0x0007);
  // A tall cursor gets the tall block.
  emu::State().biosCursorShape = 0x0B0C;
  Feed(kAvt, V({39, 3}));
  EXPECT_EQ(pc::bios::CursorShape(), 0x000E);
}

// Nested repeats would ask for 255^25 bytes; the expansion stops at its
// budget and the terminal carries on.
TEST(Avatar, NestedRepeatsAreBounded) {
  StartTerminal(kAvt);
  std::string inner = B({25, 'x', 255});
  for (int depth = 0; depth < 40; ++depth) {
    // Each round wraps the previous repeat in four more bytes, so the size goes 3, 7, 11 and so on
    // to 163. It has to fit the one-byte length, and being odd it is never 16, which DLE quoting
    // would take as a prefix.
    std::string outer = V({25, static_cast<int>(inner.size())}) + inner + B({255});
    if (outer.size() > 255) break;
    inner = outer;
  }
  const auto start = std::chrono::steady_clock::now();
  // The attribute command follows the repeat directly, so it also shows that the rest of a stopped
  // expansion does not leak into later input.
  Feed(kAvt, inner + V({1, 0x1F}) + "Z");
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 30.0) << "the expansion was not bounded";
  // Both counters and the handler must be back at rest; a depth left above 0 would keep charging
  // ordinary input to the budget.
  EXPECT_EQ(emu::State().nesting, 0);
  EXPECT_EQ(emu::State().expansionDepth, 0);
  EXPECT_EQ(emu::State().handler, emu::Handler::kAvtGround);
  // The command after the repeat acted normally.
  EXPECT_EQ(emu::Window0().attr, 0x1F);
}

TEST(Avatar, RepeatRepliesAndPausesAreBounded) {
  StartTerminal(kAvt);
  // Each query answers with six bytes, so 255 rounds ask for 1530.
  Feed(kAvt, V({25, 4}) + V({63, 1, 1}) + B({255}));
  // Replies are dropped whole, so the total may stop below the limit and is not compared for
  // equality.
  EXPECT_LE(Screen().replies.size(), emu::kMaxRepeatReplyBytes);
  EXPECT_GT(Screen().replies.size(), 0u);
  // 255 pauses of 36000 tenths ask for 9180000. The second repeat holds nine keyboard flushes,
  // none of which may reach the hook.
  Feed(kAvt, V({25, 3}) + V({42, 0}) + B({255}) + V({25, 2}) + V({24}) + B({9}));
  uint32_t total = 0;
  for (uint16_t p : Screen().pauses) total += p;
  // Equality holds here because the last pause is shortened to what is left instead of being
  // dropped.
  EXPECT_EQ(total, emu::kMaxRepeatPauseTenths);
  EXPECT_EQ(Screen().flushes, 0);
}

TEST(Avatar, PatternsNestedTooDeepAreDropped) {
  StartTerminal(kAvt);
  // Set by hand to the limit, so that the next pattern is the one too many.
  emu::State().nesting = emu::kMaxPatternNesting;
  Feed(kAvt, V({25, 2, 'A', 'B', 3}) + "X");
  // The refused pattern is still read to its end: A, B and the count 3 disappear and X is in
  // column 1.
  EXPECT_EQ(Screen().Text(1, 2, 1), "X ");
  EXPECT_EQ(emu::State().nesting, emu::kMaxPatternNesting);
}

TEST(Avatar, ResetInsideARepeatKeepsTheDepthBounded) {
  StartTerminal(kAvt);
  // Each level resets the nesting count and opens another repeat that is
  // completed by the bytes of the next iterations.
  Feed(kAvt, V({25, 9}) + V({18}) + V({25, 200}) + "abc" + B({3}) + "Z");
  EXPECT_EQ(emu::State().expansionDepth, 0);
  EXPECT_EQ(emu::State().handler, emu::Handler::kAvtGround);
}

}  // namespace
}  // namespace tolvan::test
