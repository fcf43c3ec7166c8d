// What the front ends read from the PC's video state: the text cells of the
// active video buffer and the hardware cursor as the BIOS data area holds it.
#pragma once
#include <cstdint>

namespace host {

inline constexpr int kScreenColumns = 80, kScreenRows = 25;

// 80 x 25 cells, character then attribute, row by row.
const uint8_t* TextCells();

struct HardwareCursor {
  enum class Shape { kHidden, kUnderline, kBlock } shape = Shape::kUnderline;
  int column = 0, row = 0;  // 0-based
};
HardwareCursor ReadHardwareCursor();

}  // namespace host
