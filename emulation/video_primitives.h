// The direct-video screen primitives: cells, boxes and the cursor on the
// text video buffer (80 x 25 cells, 160 bytes per row), and a keyboard
// pause. The terminal hands them to the emulation as its screen hooks.
// Coordinates are 1-based; cells outside the 80 x 25 screen are ignored
// (boxes are clipped to it).
#pragma once
#include <cstdint>

#include "emulation/emu_hooks.h"

namespace tolvan {

// Looks up the text segment (B800, or B000 in mode 7) again; done on first
// use, and by the terminal after a mode change.
void VideoFindSegment();

void VideoWriteCell(uint8_t x, uint8_t y, uint8_t attr, uint8_t ch);
// count cells from (x, y) rightwards, those past the right edge ignored.
void VideoWriteText(uint8_t x, uint8_t y, uint8_t attr, const uint8_t* chars, uint8_t count);
void VideoReadCell(uint8_t x, uint8_t y, uint8_t& attr, uint8_t& ch);
void VideoFillRegion(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t attr, uint8_t ch);
void VideoSetRegionAttr(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t attr);
// direction 1 up, 2 down, 3 left, 4 right; n 0 blanks the box, n above the
// box's height (1, 2) or width (3, 4) is cut to it; vacated cells become
// spaces in attr.
void VideoScrollRegion(uint8_t direction, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2,
                       uint8_t n, uint8_t attr);
void VideoGotoXY(uint8_t x, uint8_t y);
// Waits count x 100 ms, ending early when a key is waiting (left unread).
void KeyAbortDelay(uint16_t count);

// The default hooks with the eight primitives above installed (no reply).
EmuHooks VideoHooks();

}  // namespace tolvan
