// What the front ends read from the PC's video state: the text cells of the
// active video buffer, the hardware cursor as the BIOS data area holds it,
// and the screen as plain text for a program that ended before it was shown.
#pragma once
#include <cstdint>
#include <string>

namespace host {

inline constexpr int kScreenColumns = 80, kScreenRows = 25;
inline constexpr int kScreenCells = kScreenColumns * kScreenRows;

// 80 x 25 cells, character then attribute, row by row.
const uint8_t* TextCells();

struct HardwareCursor {
  enum class Shape { kHidden, kUnderline, kBlock } shape = Shape::kUnderline;
  int column = 0, row = 0;        // 0-based
  int start_line = 6, end_line = 7;  // as set through the BIOS (bits 0-4 of each byte)
};
HardwareCursor ReadHardwareCursor();

// True when every cell is a blank in the normal attribute (or all zero).
bool ScreenIsBlank();
// The rows down to the cursor's as UTF-8 lines (trailing blanks and blank
// last rows dropped), each ended by "\n"; what DOS would leave on the
// terminal.
std::string ScreenTextToCursor();

}  // namespace host
