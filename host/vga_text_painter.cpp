// VGA text painting, blink timing and cursor emulation.
#include "host/vga_text_painter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "host/video_state.h"

namespace host {
namespace {

// A cell's look packed in one word: character, colours, underline and the
// cursor's lines and colour. kNoLook matches none, so the cell is painted.
constexpr uint64_t kNoLook = ~uint64_t{0};
// Bits 0-7 hold the character, 8-11 the foreground, 12-15 the background, 16 the underline and 17
// the cursor flag.
constexpr uint64_t kUnderline = uint64_t{1} << 16, kHasCursor = uint64_t{1} << 17;
// The cursor's first and last lines take five bits each, so they must be 0 to 31, and its colour
// takes bits 28-31. The upper half of the word stays zero, which keeps real looks apart from
// kNoLook.
constexpr int kFirstShift = 18, kLastShift = 23, kCursorColourShift = 28;

// Colours must be 0 to 15 or they spill into the next field. Character 0x41 in colour 14 on 1
// packs to 0x1E41.
uint64_t PackLook(uint8_t ch, int fg, int bg, bool underline) {
  uint64_t look = ch | static_cast<uint64_t>(fg) << 8 | static_cast<uint64_t>(bg) << 12;
  if (underline) look |= kUnderline;
  return look;
}

uint64_t WithCursor(uint64_t look, const CursorLines& lines, int colour) {
  return look | kHasCursor | static_cast<uint64_t>(lines.first) << kFirstShift |
         static_cast<uint64_t>(lines.last) << kLastShift |
         static_cast<uint64_t>(colour) << kCursorColourShift;
}

// The monochrome attributes: 0x00/0x08/0x80/0x88 show nothing, 0x70 is
// inverse, foreground 1 is underlined, bit 3 is bright.
void MonoColours(uint8_t attr, int& fg, int& bg, bool& underline) {
  underline = false;
  // The mask leaves out bit 3 (bright) and bit 7 (blink), so neither affects which case is chosen.
  if ((attr & 0x77) == 0) {
    fg = bg = 0;
  } else if ((attr & 0x77) == 0x70) {
    fg = 0;
    bg = 7;
  } else {
    fg = (attr & 0x08) ? 15 : 7;
    bg = 0;
    underline = (attr & 0x07) == 1;
  }
}

}  // namespace

// The phase depends on ns alone: even half-periods are shown, odd ones hidden. With a half-period
// of 8, frame 40 is in half-period 5 and so hidden. The half-period must not be zero.
bool BlinkShown(uint64_t ns, int half_period_frames) {
  const auto frame = static_cast<uint64_t>(static_cast<double>(ns) / kVgaFrameNs);
  return (frame / static_cast<uint64_t>(half_period_frames)) % 2 == 0;
}

uint64_t NextBlinkChangeNs(uint64_t ns, int half_period_frames) {
  const auto frame = static_cast<uint64_t>(static_cast<double>(ns) / kVgaFrameNs);
  // The first multiple of the half-period after the current frame: with 8, frame 3 gives 8 and
  // frame 8 gives 16.
  const uint64_t next = (frame / static_cast<uint64_t>(half_period_frames) + 1) * static_cast<uint64_t>(half_period_frames);
  // Rounded up so as not to fall before the flip, and at least ns + 1, so that rounding can't
  // return a time that has already come.
  return std::max(ns + 1, static_cast<uint64_t>(std::ceil(static_cast<double>(next) * kVgaFrameNs)));
}

CursorLines EmulatedCursorLines(int start, int end, int cell_height) {
  start &= 0x1F;
  end &= 0x1F;
  if (start > end) return {};
  const int bottom = cell_height - 1;
  // Only ranges that fit an 8-line cell are moved, and only in taller cells; the rest drop through
  // to the clipping below.
  if (cell_height > 8 && end <= 7) {
    // Tested before the block, so a short range at the top counts as an underline too: 0-2 in 16
    // lines becomes 12-14.
    if (start + 2 >= end) {
      // An underline (06-07): as many lines, ending one line above the
      // bottom in cells of more than 12 lines, as the VGA BIOS sets 0D-0E.
      const int last = cell_height > 12 ? bottom - 1 : bottom;
      return {std::max(0, last - (end - start)), last};
    }
    if (start <= 2) return {start, bottom};  // a block (00-07)
    return {cell_height / 2, bottom};        // a half block (04-07)
  }
  // A start below the cell means no cursor, but an end below it is only cut off: 14-20 in 16 lines
  // gives 14-15.
  if (start > bottom) return {};
  return {start, std::min(end, bottom)};
}

PictureFit FitPicture(int area_width, int area_height, int base_width, int base_height) {
  PictureFit fit;
  // Integer division rounds down and the tighter direction wins: 1920 x 1080 over 640 x 400 gives
  // 3 and 2, so 2. The base sizes must not be zero.
  fit.scale = std::max(1, std::min(area_width / base_width, area_height / base_height));
  // Negative when the area is smaller than the picture: 600 over 640 gives -20, so the caller has
  // to clip.
  fit.x = (area_width - base_width * fit.scale) / 2;
  fit.y = (area_height - base_height * fit.scale) / 2;
  return fit;
}

// Any width other than 9 counts as 8. The looks start as kNoLook, so the first Paint draws every
// cell.
VgaTextPainter::VgaTextPainter(const TextFont& font, int cell_width)
    : font_(font), cell_width_(cell_width == 9 ? 9 : 8), looks_(kScreenCells, kNoLook) {
  SetScale(1);
}

// Also sizes line_, which PaintCell fills without a check of its own, and forgets the looks
// because pixels drawn at another scale no longer fit.
void VgaTextPainter::SetScale(int scale) {
  scale_ = std::clamp(scale, 1, 64);
  line_.assign(static_cast<size_t>(cell_width_ * scale_), 0);
  Invalidate();
}

int VgaTextPainter::width() const { return kScreenColumns * cell_width_ * scale_; }
int VgaTextPainter::height() const { return kScreenRows * font_.height * scale_; }

// Looks hold colour numbers, not pixel values, so without Invalidate a new palette would go
// unnoticed by Paint.
void VgaTextPainter::SetPalette(const uint32_t colours[16]) {
  std::memcpy(palette_, colours, sizeof palette_);
  Invalidate();
}

void VgaTextPainter::Invalidate() { std::fill(looks_.begin(), looks_.end(), kNoLook); }

uint64_t VgaTextPainter::LookOf(const Frame& frame, int cell) const {
  const uint8_t ch = frame.cells[cell * 2], attr = frame.cells[cell * 2 + 1];
  int fg = 0, bg = 0;
  bool underline = false;
  if (frame.mono) {
    MonoColours(attr, fg, bg, underline);
  } else {
    fg = attr & 0x0F;
    // With blinking on, bit 7 is not part of the colour: 0x9E has background 1, and 9 with
    // blinking off.
    bg = frame.blink_enabled ? (attr >> 4) & 0x07 : attr >> 4;
  }
  const int cursor_colour = fg;  // the attribute's foreground, also while the character blinks off
  // A hidden character is drawn in its background colour. Cells without bit 7 look the same in
  // both phases, so a flip repaints only the blinking ones.
  if (frame.blink_enabled && (attr & 0x80) && !frame.blink_shown) {
    fg = bg;
    underline = false;
  }
  const uint64_t look = PackLook(ch, fg, bg, underline);
  if (cell != frame.cursor_cell || !frame.cursor.visible()) return look;
  return WithCursor(look, frame.cursor, cursor_colour);
}

void VgaTextPainter::PaintCell(int cell, uint64_t look, uint32_t* pixels, int pitch) {
  const auto ch = static_cast<uint8_t>(look);
  const uint32_t fg = palette_[(look >> 8) & 0x0F], bg = palette_[(look >> 12) & 0x0F];
  const bool cursor = (look & kHasCursor) != 0;
  const int first = static_cast<int>((look >> kFirstShift) & 0x1F);
  // Without a cursor, -1 makes the line test below fail for every y.
  const int last = cursor ? static_cast<int>((look >> kLastShift) & 0x1F) : -1;
  const uint32_t cursor_fg = palette_[(look >> kCursorColourShift) & 0x0F];
  const bool line_graphics = ch >= 0xC0 && ch <= 0xDF;  // their 9th column repeats the 8th
  const int h = font_.height, s = scale_, cw = cell_width_;
  const uint8_t* glyph = font_.Glyph(ch);
  const int row = cell / kScreenColumns, column = cell % kScreenColumns;
  uint32_t* origin = pixels + static_cast<ptrdiff_t>(row) * h * s * pitch + column * cw * s;
  for (int y = 0; y < h; ++y) {
    unsigned bits = static_cast<unsigned>(glyph[y]) << 1;  // 9 columns, bit 8 the leftmost
    if (cw == 9 && line_graphics) bits |= (bits >> 1) & 1;
    uint32_t on = fg;
    // Cursor lines replace both glyph and underline with a solid bar.
    if (y >= first && y <= last) {
      bits = 0x1FF;
      on = cursor_fg;
    } else if ((look & kUnderline) && y == h - 1) {
      bits = 0x1FF;
    }
    uint32_t* out = line_.data();
    for (int x = 0; x < cw; ++x) {
      // At 8 pixels wide x stops at 7, so bit 0, the ninth column, is not read.
      const uint32_t colour = (bits >> (8 - x)) & 1 ? on : bg;
      for (int k = 0; k < s; ++k) *out++ = colour;
    }
    uint32_t* dest = origin + static_cast<ptrdiff_t>(y) * s * pitch;
    // The scaled line is built once and copied down s times.
    for (int k = 0; k < s; ++k) {
      std::memcpy(dest + static_cast<ptrdiff_t>(k) * pitch, line_.data(), line_.size() * sizeof(uint32_t));
    }
  }
}

// Cells whose look is unchanged are not written, so the target must still hold the previous
// picture. Rectangles are appended; the caller empties the list.
int VgaTextPainter::Paint(const Frame& frame, uint32_t* pixels, int pitch, std::vector<PixelRect>& changed) {
  int painted = 0;
  const int cell_w = cell_width_ * scale_, cell_h = font_.height * scale_;
  for (int row = 0; row < kScreenRows; ++row) {
    int left = -1, right = -1;
    for (int column = 0; column < kScreenColumns; ++column) {
      const int cell = row * kScreenColumns + column;
      const uint64_t look = LookOf(frame, cell);
      if (look == looks_[cell]) continue;
      looks_[cell] = look;
      PaintCell(cell, look, pixels, pitch);
      ++painted;
      if (left < 0) left = column;
      right = column;
    }
    // One rectangle runs from the first to the last changed cell, with unchanged ones between:
    // columns 3 and 9 give a width of 7 cells.
    if (left >= 0) changed.push_back({left * cell_w, row * cell_h, (right - left + 1) * cell_w, cell_h});
  }
  return painted;
}

}  // namespace host
