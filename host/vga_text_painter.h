// The VGA's text picture: 80 x 25 cells drawn from a font in the 16 colours
// (or the monochrome attributes of mode 7), 8 or 9 pixels wide, at a whole
// scale, into 32-bit pixels; with the VGA's blink timing and its BIOS's
// cursor emulation. Only cells that look different from the last picture
// are painted again, so a blinking cursor costs one cell.
#pragma once
#include <cstdint>
#include <vector>

#include "host/psf_font.h"

namespace host {

// ---- Timing ----
// The VGA draws 640 x 400 text at 70.087 frames a second (25.175 MHz, 800
// clocks a line, 449 lines). Blinking characters show for 16 frames and
// hide for 16; the cursor shows for 8 and hides for 8.
inline constexpr double kVgaFrameNs = 1e9 * 800.0 * 449.0 / 25175000.0;
inline constexpr int kCharacterBlinkFrames = 16, kCursorBlinkFrames = 8;
// Whether the phase of a blink of this half-period is "shown" at ns
// (CLOCK_MONOTONIC), and when it changes next.
bool BlinkShown(uint64_t ns, int half_period_frames);
uint64_t NextBlinkChangeNs(uint64_t ns, int half_period_frames);

// ---- Cursor ----
struct CursorLines {
  int first = 0, last = -1;  // scan lines of the cell, inclusive; none when first > last
  bool visible() const { return first <= last; }
};
// Where the cursor start and end lines set through the BIOS (0..31) fall in
// cells `cell_height` lines high. Values meant for the 8-line cells of the
// CGA are moved as the VGA BIOS's cursor emulation moves them: an
// underline stays near the bottom, a block keeps its top and reaches the
// bottom, a half block fills the lower half. Start past end is no cursor.
CursorLines EmulatedCursorLines(int start, int end, int cell_height);

// ---- Layout ----
// The picture in an area (a window, the full screen): the largest whole
// scale that fits (at least 1), centred; the rest of the area is black.
struct PictureFit {
  int scale = 1, x = 0, y = 0;
};
PictureFit FitPicture(int area_width, int area_height, int base_width, int base_height);

// ---- Painting ----
struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
};

class VgaTextPainter {
 public:
  // cell_width 8, or 9 for the VGA's 720-pixel look.
  VgaTextPainter(const TextFont& font, int cell_width);

  void SetScale(int scale);
  int scale() const { return scale_; }
  int cell_width() const { return cell_width_; }
  int cell_height() const { return font_.height; }
  int width() const;   // the picture in pixels at the scale
  int height() const;
  // Colours 0..15 as pixel values of the target. Marks everything for painting.
  void SetPalette(const uint32_t colours[16]);
  // The next Paint paints every cell (a new or cleared target).
  void Invalidate();

  struct Frame {
    const uint8_t* cells = nullptr;  // 80 x 25 character/attribute pairs
    bool mono = false;               // mode 7: underline, bright, inverse, invisible
    bool blink_enabled = true;       // attribute bit 7 blinks; else bright backgrounds
    bool blink_shown = true;         // blinking characters are in their shown phase
    int cursor_cell = -1;            // cell with the cursor in its shown phase, or -1
    CursorLines cursor;
  };
  // Paints into the picture whose top-left pixel is `pixels` (pitch in
  // pixels) every cell that looks different from the last Paint, and adds
  // one rectangle per row that changed. Returns the number of cells painted.
  int Paint(const Frame& frame, uint32_t* pixels, int pitch, std::vector<PixelRect>& changed);

 private:
  uint64_t LookOf(const Frame& frame, int cell) const;
  void PaintCell(int cell, uint64_t look, uint32_t* pixels, int pitch);

  TextFont font_;
  int cell_width_ = 8, scale_ = 1;
  uint32_t palette_[16] = {};
  std::vector<uint64_t> looks_;     // per cell, as last painted
  std::vector<uint32_t> line_;      // one scaled scan line of a cell
};

}  // namespace host
