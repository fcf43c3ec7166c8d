// Raw access to the text video memory in whole-screen, 1-based cells, cut to
// a clip area (internal to ui/). The public Screen... calls and every widget
// draw through here.
#pragma once
#include <cstdint>
#include <string_view>

#include "ui/screen.h"

namespace ui::video {

inline constexpr int kColumns = 80, kRows = 25;
inline constexpr ScreenArea kWholeScreen{1, 1, kColumns, kRows};

// The cell's two bytes (character, attribute); nullptr outside the screen.
uint8_t* Cell(int x, int y);
inline bool Inside(const ScreenArea& a, int x, int y) {
  return x >= a.x1 && x <= a.x2 && y >= a.y1 && y <= a.y2;
}
ScreenArea Intersect(const ScreenArea& a, const ScreenArea& b);

// attr 0 keeps the cell's attribute.
void Put(int x, int y, uint8_t attr, uint8_t ch, const ScreenArea& clip = kWholeScreen);
void PutAttr(int x, int y, uint8_t attr, const ScreenArea& clip = kWholeScreen);
uint8_t CharAt(int x, int y);
// CharAt for count cells from (x, y) rightwards.
void CharsAt(int x, int y, int count, uint8_t* chars);
uint8_t AttrAt(int x, int y);
void Write(int x, int y, uint8_t attr, std::string_view text,
           const ScreenArea& clip = kWholeScreen);
// "~" switches between attr and hot.
void WriteHot(int x, int y, uint8_t attr, uint8_t hot, std::string_view text,
              const ScreenArea& clip = kWholeScreen);
void Fill(int x1, int y1, int x2, int y2, uint8_t attr, uint8_t ch,
          const ScreenArea& clip = kWholeScreen);
void FillAttr(int x1, int y1, int x2, int y2, uint8_t attr, const ScreenArea& clip = kWholeScreen);
// Frame lines only.
void Frame(int x1, int y1, int x2, int y2, uint8_t attr, int style,
           const ScreenArea& clip = kWholeScreen);
// Title on the frame with the placement codes of screen.h.
void Title(int x1, int y1, int x2, int y2, uint8_t attr, std::string_view title,
           const ScreenArea& clip = kWholeScreen, int reserve_left = 0);
void Shadow(int x1, int y1, int x2, int y2, const ScreenArea& clip = kWholeScreen);
void HorizLine(int x1, int x2, int y, uint8_t attr, int style,
               const ScreenArea& clip = kWholeScreen);

void Beep();

// Hides the text cursor for its lifetime and then puts back its place and
// shape.
class CursorKeeper {
 public:
  CursorKeeper();
  ~CursorKeeper();
  CursorKeeper(const CursorKeeper&) = delete;
  CursorKeeper& operator=(const CursorKeeper&) = delete;

 private:
  uint8_t x_, y_;
  uint16_t shape_;
};

}  // namespace ui::video
