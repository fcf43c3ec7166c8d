// Reading video memory and the cursor for the front ends.
#include "host/video_state.h"

#include <algorithm>
#include <vector>

#include "host/cp437.h"
#include "platform/bios.h"
#include "platform/memory.h"

namespace host {

// Reads the machine's text buffer and BIOS data area afresh on every call and keeps no state, so
// two calls can see different screens. The pointer handed out is to live memory; the blank test
// and the text dump walk it two bytes a cell, and the dump takes its last row from the decoded
// cursor.
const uint8_t* TextCells() { return pc::FarPtr(pc::bios::TextSegment(), 0); }

HardwareCursor ReadHardwareCursor() {
  HardwareCursor cursor;
  const uint16_t pos = pc::PeekW(pc::bda::kSegment, pc::bda::kCursorPos);
  cursor.column = pos & 0xFF;
  cursor.row = pos >> 8;
  const uint16_t shape = pc::PeekW(pc::bda::kSegment, pc::bda::kCursorShape);
  const int start = (shape >> 8) & 0x1F, end = shape & 0x1F;
  cursor.start_line = start;
  cursor.end_line = end;
  const int cell_lines = pc::PeekB(pc::bda::kSegment, pc::bda::kVideoMode) == 7 ? 14 : 8;
  if ((shape & 0x2000) || start > end || cursor.column >= kScreenColumns ||
      cursor.row >= kScreenRows) {
    cursor.shape = HardwareCursor::Shape::kHidden;  // bit 5 of the start line, or start past end
  } else if (start < cell_lines / 2) {
    cursor.shape = HardwareCursor::Shape::kBlock;
  } else {
    cursor.shape = HardwareCursor::Shape::kUnderline;
  }
  return cursor;
}

bool ScreenIsBlank() {
  const uint8_t* cells = TextCells();
  for (int i = 0; i < kScreenCells; ++i) {
    const uint8_t ch = cells[i * 2], attr = cells[i * 2 + 1];
    if ((ch != 0 && ch != ' ') || (attr != 0 && attr != 0x07)) return false;
  }
  return true;
}

std::string ScreenTextToCursor() {
  const uint8_t* cells = TextCells();
  const int last_row = std::min(ReadHardwareCursor().row, kScreenRows - 1);
  std::vector<std::string> rows;
  for (int row = 0; row <= last_row; ++row) {
    std::string text;
    for (int col = 0; col < kScreenColumns; ++col) text.push_back(static_cast<char>(cells[(row * kScreenColumns + col) * 2]));
    // An all-blank row yields npos, and npos + 1 wraps to 0, so the whole row is erased.
    text.erase(text.find_last_not_of(std::string(" \0", 2)) + 1);
    for (char& c : text) {
      if (c == '\0') c = ' ';
    }
    rows.push_back(Cp437ToUtf8(text));
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  std::string out;
  for (const std::string& r : rows) out += r + "\n";
  return out;
}

}  // namespace host
