// Reading video memory and the cursor for the front ends.
#include "host/video_state.h"

#include "platform/bios.h"
#include "platform/memory.h"

namespace host {

const uint8_t* TextCells() { return pc::FarPtr(pc::bios::TextSegment(), 0); }

HardwareCursor ReadHardwareCursor() {
  HardwareCursor cursor;
  const uint16_t pos = pc::PeekW(pc::bda::kSegment, pc::bda::kCursorPos);
  cursor.column = pos & 0xFF;
  cursor.row = pos >> 8;
  const uint16_t shape = pc::PeekW(pc::bda::kSegment, pc::bda::kCursorShape);
  const int start = (shape >> 8) & 0x1F, end = shape & 0x1F;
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

}  // namespace host
