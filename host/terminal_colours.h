// The 16 PC text colours on a terminal: the VGA palette, its nearest
// entries in the xterm 256-colour cube, and the curses colour numbers for
// 16- and 8-colour terminals (whose order differs from the PC's).
#pragma once
#include <cstdint>

namespace host {

struct Rgb {
  uint8_t r, g, b;
};
Rgb VgaColour(int pc_colour);  // 0..15

// Nearest entry 16..255 of the xterm 256-colour palette (the first 16 are
// left out: users re-theme them).
int NearestXterm256(Rgb colour);

// The curses colour for a PC colour 0..15 on a terminal with this many
// colours: the 256-colour match, the bright variant 8..15 on 16 colours, or
// the base colour 0..7 on 8 (the caller shows brightness as bold).
int TerminalColour(int pc_colour, int colours);

}  // namespace host
