// PC colours to terminal colours.
#include "host/terminal_colours.h"

namespace host {
namespace {

// Turns a PC text colour into the number a terminal knows it by. TerminalColour chooses the route
// by the terminal's colour count: from 256 up, the kVga entry goes through a nearest-distance
// search; below that, the colour bits are reordered and no RGB is used.
constexpr Rgb kVga[16] = {
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
    {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
    {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255},
};

// Holds for 16..255 only, as a smaller index makes i negative. Red is the slowest digit of the
// cube: 110 gives i = 94, digits 2, 3, 4, so {135, 175, 215}.
Rgb Xterm256(int index) {
  if (index >= 232) {
    const auto level = static_cast<uint8_t>(8 + 10 * (index - 232));
    return {level, level, level};
  }
  static constexpr uint8_t kLevels[6] = {0, 95, 135, 175, 215, 255};
  const int i = index - 16;
  return {kLevels[i / 36], kLevels[(i / 6) % 6], kLevels[i % 6]};
}

int Distance(Rgb a, Rgb b) {
  const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

}  // namespace

Rgb VgaColour(int pc_colour) { return kVga[pc_colour & 15]; }

int NearestXterm256(Rgb colour) {
  int best = 16, best_distance = Distance(colour, Xterm256(16));
  for (int i = 17; i < 256; ++i) {
    const int d = Distance(colour, Xterm256(i));
    // On a tie the lower index stays.
    if (d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return best;
}

int TerminalColour(int pc_colour, int colours) {
  pc_colour &= 15;
  if (colours >= 256) return NearestXterm256(kVga[pc_colour]);
  // curses order: black red green yellow blue magenta cyan white.
  static constexpr int kCursesOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  // PC bit 0 is blue and bit 2 red, the reverse of curses: PC 9 has base 4 and becomes 12 on 16
  // colours.
  const int base = kCursesOrder[pc_colour & 7];
  if (colours >= 16 && (pc_colour & 8)) return base + 8;
  return base;
}

}  // namespace host
