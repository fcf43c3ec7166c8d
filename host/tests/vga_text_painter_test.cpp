// The VGA text picture: cells from the font in their colours, the 9th
// column, blink and bright backgrounds, the cursor as the VGA BIOS places
// it, the monochrome attributes, and only changed cells painted again.
#include "host/vga_text_painter.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/video_state.h"

namespace host {
namespace {

// A font of 4 lines: every glyph shows its code in line 0, line 1 is its
// left and right edge pixels, lines 2 and 3 are empty.
TextFont TestFont() {
  TextFont f;
  f.height = 4;
  f.rows.resize(256 * 4);
  for (int c = 0; c < 256; ++c) {
    f.rows[c * 4] = static_cast<uint8_t>(c);
    f.rows[c * 4 + 1] = 0x81;
  }
  return f;
}

class Picture {
 public:
  Picture(int cell_width, int scale) : painter_(TestFont(), cell_width) {
    painter_.SetScale(scale);
    uint32_t colours[16];
    for (uint32_t i = 0; i < 16; ++i) colours[i] = 100 + i;  // pixel value = 100 + colour
    painter_.SetPalette(colours);
    pixels_.assign(static_cast<size_t>(painter_.width()) * painter_.height(), 0);
    for (int i = 0; i < kScreenCells; ++i) {
      cells_[i * 2] = ' ';
      cells_[i * 2 + 1] = 0x07;
    }
    frame.cells = cells_;
  }
  void Set(int column, int row, uint8_t ch, uint8_t attr) {
    cells_[(row * kScreenColumns + column) * 2] = ch;
    cells_[(row * kScreenColumns + column) * 2 + 1] = attr;
  }
  int Paint() {
    rects.clear();
    return painter_.Paint(frame, pixels_.data(), painter_.width(), rects);
  }
  // Colour (0..15) of pixel (x, y) of a cell, in unscaled pixels; the whole
  // scaled block must have it.
  int At(int column, int row, int x, int y) const {
    const int s = painter_.scale(), cw = painter_.cell_width(), h = painter_.cell_height();
    const size_t first = static_cast<size_t>((row * h + y) * s) * painter_.width() + (column * cw + x) * s;
    const uint32_t v = pixels_[first];
    for (int dy = 0; dy < s; ++dy) {
      for (int dx = 0; dx < s; ++dx) {
        if (pixels_[first + static_cast<size_t>(dy) * painter_.width() + dx] != v) return -1;
      }
    }
    return static_cast<int>(v) - 100;
  }
  // The colours of one line of a cell, as a string of hex digits.
  std::string Line(int column, int row, int y) const {
    std::string s;
    for (int x = 0; x < painter_.cell_width(); ++x) s += "0123456789ABCDEF-"[At(column, row, x, y) < 0 ? 16 : At(column, row, x, y)];
    return s;
  }
  VgaTextPainter painter_;
  VgaTextPainter::Frame frame;
  std::vector<PixelRect> rects;

 private:
  uint8_t cells_[kScreenCells * 2];
  std::vector<uint32_t> pixels_;
};

TEST(VgaTextPainter, CellsInTheirColoursWithTheNinthColumn) {
  Picture p(9, 2);
  EXPECT_EQ(p.painter_.width(), 720 * 2);
  EXPECT_EQ(p.painter_.height(), 100 * 2);
  p.Set(0, 0, 0xC4, 0x1E);  // line graphics: the 9th column repeats the 8th
  p.Set(1, 0, 0xC5, 0x1E);
  p.Set(2, 0, 0xE1, 0x1E);  // any other character: the 9th column is background
  p.Set(3, 0, 0xBF, 0x1E);  // just below the line-graphics range
  p.Paint();
  EXPECT_EQ(p.Line(0, 0, 0), "EE111E111");  // 0xC4 = 11000100, 9th as the 8th (0)
  EXPECT_EQ(p.Line(1, 0, 0), "EE111E1EE");  // 0xC5 = 11000101, 9th as the 8th (1)
  EXPECT_EQ(p.Line(1, 0, 1), "E111111EE");
  EXPECT_EQ(p.Line(2, 0, 1), "E111111E1");
  EXPECT_EQ(p.Line(3, 0, 1), "E111111E1");
  EXPECT_EQ(p.Line(2, 0, 2), "111111111");

  Picture eight(8, 1);
  eight.Set(0, 0, 0xC5, 0x4F);
  eight.Paint();
  EXPECT_EQ(eight.Line(0, 0, 0), "FF444F4F");
}

TEST(VgaTextPainter, BlinkOrBrightBackgrounds) {
  Picture p(8, 1);
  p.Set(5, 3, 0x81, 0x9E);  // blink bit, blue background, yellow foreground
  p.Paint();
  EXPECT_EQ(p.Line(5, 3, 1), "E111111E");
  p.frame.blink_shown = false;
  EXPECT_EQ(p.Paint(), 1) << "only the blinking cell changes";
  EXPECT_EQ(p.Line(5, 3, 1), "11111111");
  p.frame.blink_enabled = false;  // bit 7 is now the bright background, and nothing blinks
  p.Paint();
  EXPECT_EQ(p.Line(5, 3, 1), "E999999E");
}

TEST(VgaTextPainter, CursorLinesInTheForeground) {
  Picture p(8, 1);
  p.Set(10, 2, 0x00, 0x1C);
  p.frame.cursor_cell = 2 * kScreenColumns + 10;
  p.frame.cursor = {2, 3};
  p.Paint();
  EXPECT_EQ(p.Line(10, 2, 0), "11111111");
  EXPECT_EQ(p.Line(10, 2, 2), "CCCCCCCC");
  EXPECT_EQ(p.Line(10, 2, 3), "CCCCCCCC");
  p.frame.cursor_cell = -1;  // its hidden phase
  EXPECT_EQ(p.Paint(), 1);
  EXPECT_EQ(p.Line(10, 2, 3), "11111111");
  // Under a blinking character in its hidden phase the cursor still shows.
  p.Set(10, 2, 0x00, 0x9C);
  p.frame.blink_shown = false;
  p.frame.cursor_cell = 2 * kScreenColumns + 10;
  p.Paint();
  EXPECT_EQ(p.Line(10, 2, 3), "CCCCCCCC");
}

TEST(VgaTextPainter, MonochromeAttributes) {
  Picture p(8, 1);
  p.frame.mono = true;
  const struct {
    uint8_t attr;
    const char* line1;  // edge pixels
    const char* line3;  // the underline line
  } cases[] = {
      {0x07, "70000007", "00000000"}, {0x0F, "F000000F", "00000000"},
      {0x01, "70000007", "77777777"}, {0x70, "07777770", "77777777"},
      {0x00, "00000000", "00000000"}, {0x88, "00000000", "00000000"},
  };
  for (int i = 0; i < 6; ++i) p.Set(i, 0, 0x00, cases[i].attr);
  p.Paint();
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(p.Line(i, 0, 1), cases[i].line1) << "attribute " << int(cases[i].attr);
    EXPECT_EQ(p.Line(i, 0, 3), cases[i].line3) << "attribute " << int(cases[i].attr);
  }
}

TEST(VgaTextPainter, OnlyChangedCellsArePaintedAgain) {
  Picture p(8, 2);
  EXPECT_EQ(p.Paint(), kScreenCells);
  EXPECT_EQ(p.rects.size(), 25u);
  EXPECT_EQ(p.Paint(), 0);
  EXPECT_TRUE(p.rects.empty());
  p.Set(3, 7, 'x', 0x07);
  p.Set(9, 7, 'y', 0x07);
  EXPECT_EQ(p.Paint(), 2);
  ASSERT_EQ(p.rects.size(), 1u);
  EXPECT_EQ(p.rects[0].x, 3 * 16);
  EXPECT_EQ(p.rects[0].y, 7 * 8);
  EXPECT_EQ(p.rects[0].w, 7 * 16);
  EXPECT_EQ(p.rects[0].h, 8);
  p.painter_.Invalidate();
  EXPECT_EQ(p.Paint(), kScreenCells);
}

TEST(VgaTextPainter, PictureFitsAtAWholeScaleCentred) {
  const struct {
    int w, h, base_w, base_h, scale, x, y;
  } cases[] = {
      {1280, 800, 640, 400, 2, 0, 0},      // the window as opened
      {1920, 1080, 640, 400, 2, 320, 140},  // full screen
      {1920, 1080, 720, 400, 2, 240, 140},  // 9-pixel cells
      {2560, 1440, 640, 400, 3, 320, 120},
      {1400, 1000, 640, 350, 2, 60, 150},   // 14-line font
      {1000, 700, 640, 400, 1, 180, 150},   // between scales: the smaller one
      {600, 300, 640, 400, 1, -20, -50},    // smaller than the picture: scale 1, clipped
  };
  for (const auto& c : cases) {
    const PictureFit fit = FitPicture(c.w, c.h, c.base_w, c.base_h);
    EXPECT_EQ(fit.scale, c.scale) << c.w << "x" << c.h;
    EXPECT_EQ(fit.x, c.x) << c.w << "x" << c.h;
    EXPECT_EQ(fit.y, c.y) << c.w << "x" << c.h;
  }
}

TEST(VgaTextPainter, CursorEmulationOfTheVgaBios) {
  const struct {
    int start, end, height, first, last;
  } cases[] = {
      {6, 7, 16, 13, 14},   // the usual underline, as the VGA BIOS sets it
      {6, 7, 14, 11, 12},
      {7, 7, 16, 14, 14},
      {0, 7, 16, 0, 15},    // full block
      {1, 7, 16, 1, 15},
      {4, 7, 16, 8, 15},    // half block
      {6, 7, 8, 6, 7},      // 8-line cells take the values as they are
      {0, 7, 8, 0, 7},
      {12, 13, 16, 12, 13}, // values beyond the CGA's are taken as they are
      {14, 20, 16, 14, 15},
      {20, 25, 16, 0, -1},  // below the cell: none
      {7, 6, 16, 0, -1},    // start past end: none
  };
  for (const auto& c : cases) {
    const CursorLines lines = EmulatedCursorLines(c.start, c.end, c.height);
    EXPECT_EQ(lines.visible(), c.first <= c.last) << c.start << "-" << c.end << " in " << c.height;
    if (c.first > c.last) continue;
    EXPECT_EQ(lines.first, c.first) << c.start << "-" << c.end << " in " << c.height;
    EXPECT_EQ(lines.last, c.last) << c.start << "-" << c.end << " in " << c.height;
  }
}

TEST(VgaTextPainter, BlinkTimingOfTheVga) {
  const auto frames = [](double n) { return static_cast<uint64_t>(n * kVgaFrameNs); };
  // Characters: 16 frames shown, 16 hidden (about 2.2 cycles a second).
  EXPECT_TRUE(BlinkShown(frames(0.5), kCharacterBlinkFrames));
  EXPECT_TRUE(BlinkShown(frames(15.5), kCharacterBlinkFrames));
  EXPECT_FALSE(BlinkShown(frames(16.5), kCharacterBlinkFrames));
  EXPECT_TRUE(BlinkShown(frames(32.5), kCharacterBlinkFrames));
  // The cursor: 8 and 8.
  EXPECT_FALSE(BlinkShown(frames(8.5), kCursorBlinkFrames));
  EXPECT_TRUE(BlinkShown(frames(16.5), kCursorBlinkFrames));
  const double cycles_per_second = 1e9 / (2 * kCharacterBlinkFrames * kVgaFrameNs);
  EXPECT_NEAR(cycles_per_second, 2.19, 0.01);
  // The next change is where the phase flips.
  const uint64_t next = NextBlinkChangeNs(frames(3), kCursorBlinkFrames);
  EXPECT_NEAR(static_cast<double>(next), 8 * kVgaFrameNs, 2.0);
  EXPECT_FALSE(BlinkShown(next, kCursorBlinkFrames));
  EXPECT_TRUE(BlinkShown(next - 2, kCursorBlinkFrames));
}

}  // namespace
}  // namespace host
