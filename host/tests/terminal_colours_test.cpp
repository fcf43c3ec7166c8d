// PC colours on 256-, 16- and 8-colour terminals.
#include "host/terminal_colours.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(TerminalColours, VgaPaletteOnTheXtermCube) {
  // black, blue, brown, light grey, dark grey, light blue, yellow, white
  const struct {
    int pc, xterm;
  } cases[] = {{0, 16}, {1, 19}, {6, 130}, {7, 248}, {8, 240}, {9, 63}, {14, 227}, {15, 231}};
  for (const auto& c : cases) EXPECT_EQ(TerminalColour(c.pc, 256), c.xterm) << "PC colour " << c.pc;
  // Every PC colour gets a distinct entry, never one of the themable first 16.
  for (int a = 0; a < 16; ++a) {
    EXPECT_GE(TerminalColour(a, 256), 16);
    for (int b = a + 1; b < 16; ++b) EXPECT_NE(TerminalColour(a, 256), TerminalColour(b, 256));
  }
}

TEST(TerminalColours, CursesOrderAndBrightVariants) {
  // PC: black blue green cyan red magenta brown grey; curses: black red green yellow blue magenta cyan white.
  const int expected8[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int pc = 0; pc < 8; ++pc) {
    EXPECT_EQ(TerminalColour(pc, 8), expected8[pc]);
    EXPECT_EQ(TerminalColour(pc + 8, 8), expected8[pc]) << "8 colours: bright shown as bold";
    EXPECT_EQ(TerminalColour(pc, 16), expected8[pc]);
    EXPECT_EQ(TerminalColour(pc + 8, 16), expected8[pc] + 8);
  }
}

}  // namespace
}  // namespace host
