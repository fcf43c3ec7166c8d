// Screen primitives on the text video buffer. Each cell is a character
// byte followed by its attribute byte.
#include "emulation/video_primitives.h"

#include <algorithm>
#include <cstring>

#include "platform/bios.h"
#include "platform/cpu.h"
#include "platform/keyboard.h"
#include "platform/memory.h"

namespace tolvan {
namespace {

// Draws straight into the text video buffer and moves the cursor through the BIOS data area. The
// public functions take 1-based byte coordinates, reject an off-screen cell or clip the box, and
// only then let Cell form an address. Both memory pointers are kept between calls, so
// VideoFindSegment has to run again when the text segment changes. VideoHooks bundles the
// functions into the table through which the emulation draws.
constexpr int kColumns = 80, kRows = 25, kRowBytes = kColumns * 2;

// The colour text buffer until VideoFindSegment says otherwise.
uint8_t* g_video = pc::FarPtr(pc::kColourTextSegment, 0);
uint8_t* g_cursorWord = pc::FarPtr(pc::bda::kSegment, pc::bda::kCursorPos);  // column, row (0-based)

// Does no range check, so callers must have tested or clipped first. Cell (80, 25) is at offset 24
// * 160 + 158 = 3998, the last one on the screen.
inline uint8_t* Cell(int x, int y) { return g_video + (y - 1) * kRowBytes + (x - 1) * 2; }

inline bool OnScreen(int x, int y) { return x >= 1 && x <= kColumns && y >= 1 && y <= kRows; }

// Clips a box to the screen; false when nothing is left.
bool Clip(int& x1, int& y1, int& x2, int& y2) {
  // A box from (79, 24) to (200, 200) shrinks to columns 79 to 80 and rows 24 to 25. A box with
  // swapped corners counts as empty.
  x1 = std::max(x1, 1), y1 = std::max(y1, 1);
  x2 = std::min(x2, kColumns), y2 = std::min(y2, kRows);
  return x1 <= x2 && y1 <= y2;
}

void FillCells(uint8_t* p, int count, uint8_t attr, uint8_t ch) {
  for (int i = 0; i < count; ++i) {
    p[2 * i] = ch;
    p[2 * i + 1] = attr;
  }
}

void Blank(int x1, int y1, int x2, int y2, uint8_t attr) {
  for (int y = y1; y <= y2; ++y) FillCells(Cell(x1, y), x2 - x1 + 1, attr, ' ');
}

}  // namespace

void VideoFindSegment() {
  g_video = pc::FarPtr(pc::bios::TextSegment(), 0);
  g_cursorWord = pc::FarPtr(pc::bda::kSegment, pc::bda::kCursorPos);
}

void VideoWriteCell(uint8_t x, uint8_t y, uint8_t attr, uint8_t ch) {
  if (!OnScreen(x, y)) return;
  uint8_t* p = Cell(x, y);
  p[0] = ch;
  p[1] = attr;
}

void VideoWriteText(uint8_t x, uint8_t y, uint8_t attr, const uint8_t* chars, uint8_t count) {
  if (!OnScreen(x, y)) return;
  // From column 78 three cells are left, 78 to 80; the text does not continue on the next row.
  const int n = std::min<int>(count, kColumns - x + 1);
  uint8_t* p = Cell(x, y);
  for (int i = 0; i < n; ++i) {
    p[2 * i] = chars[i];
    p[2 * i + 1] = attr;
  }
}

void VideoReadCell(uint8_t x, uint8_t y, uint8_t& attr, uint8_t& ch) {
  if (!OnScreen(x, y)) {
    // The outputs are set even for a cell off the screen, so the caller gets zeros instead of its
    // old values.
    attr = ch = 0;
    return;
  }
  const uint8_t* p = Cell(x, y);
  ch = p[0];
  attr = p[1];
}

void VideoFillRegion(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t attr, uint8_t ch) {
  int a = x1, b = y1, c = x2, d = y2;
  if (!Clip(a, b, c, d)) return;
  for (int y = b; y <= d; ++y) FillCells(Cell(a, y), c - a + 1, attr, ch);
}

void VideoSetRegionAttr(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t attr) {
  int a = x1, b = y1, c = x2, d = y2;
  if (!Clip(a, b, c, d)) return;
  for (int y = b; y <= d; ++y) {
    uint8_t* p = Cell(a, y);
    // Steps over the character bytes, so the text stays as it is.
    for (int i = 0; i <= c - a; ++i) p[2 * i + 1] = attr;
  }
}

// Moves the cells that stay in the box, then blanks the strip they left. The count is measured
// against the box after clipping. Scrolling rows 3 to 7 up by 2 copies rows 5 to 7 to rows 3 to 5
// and blanks rows 6 and 7.
void VideoScrollRegion(uint8_t direction, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2,
                       uint8_t n, uint8_t attr) {
  int a = x1, b = y1, c = x2, d = y2;
  if (!Clip(a, b, c, d)) return;
  const int width = c - a + 1, height = d - b + 1;
  const bool vertical = direction == 1 || direction == 2;
  const int size = vertical ? height : width;
  const int count = std::min<int>(n, size);
  // When the count reaches the whole size no cell survives, so there is nothing to move.
  if (n == 0 || count == size) {
    Blank(a, b, c, d, attr);
    return;
  }
  const size_t rowCells = static_cast<size_t>(width) * 2;
  switch (direction) {
    case 1:
      if (width == kColumns)  // whole rows lie back to back: one move
        std::memmove(Cell(a, b), Cell(a, b + count), rowCells * static_cast<size_t>(height - count));
      else
        for (int y = b; y <= d - count; ++y) std::memmove(Cell(a, y), Cell(a, y + count), rowCells);
      Blank(a, d - count + 1, c, d, attr);
      break;
    case 2:
      // The separate rows are copied from the bottom up, since from the top down each source row
      // would be overwritten before its turn. The single move needs memmove because source and
      // target overlap.
      if (width == kColumns)
        std::memmove(Cell(a, b + count), Cell(a, b), rowCells * static_cast<size_t>(height - count));
      else
        for (int y = d; y >= b + count; --y) std::memmove(Cell(a, y), Cell(a, y - count), rowCells);
      Blank(a, b, c, b + count - 1, attr);
      break;
    // Sideways moves go row by row, as the shifted part of one row does not adjoin that of the
    // next. In columns 1 to 10 with a count of 3, columns 4 to 10 go to 1 to 7, and 8 to 10 are
    // blanked.
    case 3:
      for (int y = b; y <= d; ++y)
        std::memmove(Cell(a, y), Cell(a + count, y), static_cast<size_t>(width - count) * 2);
      Blank(c - count + 1, b, c, d, attr);
      break;
    case 4:
      for (int y = b; y <= d; ++y)
        std::memmove(Cell(a + count, y), Cell(a, y), static_cast<size_t>(width - count) * 2);
      Blank(a, b, a + count - 1, d, attr);
      break;
    default:
      break;
  }
}

// Straight into the BIOS data area, where the display takes the cursor
// from, as direct-video code does; it is called for every character shown.
void VideoGotoXY(uint8_t x, uint8_t y) {
  // A position off the screen leaves the cursor where it was.
  if (!OnScreen(x, y)) return;
  g_cursorWord[0] = static_cast<uint8_t>(x - 1);
  g_cursorWord[1] = static_cast<uint8_t>(y - 1);
}

void KeyAbortDelay(uint16_t count) {
  // Computed in 64 bits: the largest count, 65535, gives over 6.5 billion microseconds, too many
  // for 32.
  const uint64_t end = pc::MonotonicMicros() + uint64_t{count} * 100000;
  while (!pc::keyboard::KeyWaiting()) {
    const uint64_t now = pc::MonotonicMicros();
    if (now >= end) return;
    // Halts for at most 100 ms at a time, so that the loop comes back to test the keyboard and the
    // deadline.
    pc::HaltFor(static_cast<uint32_t>(std::min<uint64_t>(end - now, 100000)));
  }
}

EmuHooks VideoHooks() {
  // Starts from the defaults, so hooks not replaced below keep their default behaviour.
  EmuHooks h = EmuDefaultHooks();
  h.writeCell = VideoWriteCell;
  h.writeText = VideoWriteText;
  h.gotoXY = VideoGotoXY;
  h.scroll = VideoScrollRegion;
  h.fill = VideoFillRegion;
  h.readCell = VideoReadCell;
  h.recolour = VideoSetRegionAttr;
  h.pause = KeyAbortDelay;
  return h;
}

}  // namespace tolvan
