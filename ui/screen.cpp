// The public screen writing calls: coordinates relative to the write window
// while one is set, and standard output kept inside the same window.
#include "ui/screen.h"

#include "platform/bios.h"
#include "platform/runtime.h"
#include "ui/toolkit_state.h"
#include "ui/video.h"

namespace ui {
namespace {

// Turns window-relative coordinates into screen ones and passes them to the video layer, with the
// window as the clipping area for writes. Win starts the toolkit if needed and returns the shared
// window, which is held in whole-screen coordinates; Ax and Ay add its offset, so with x1 = 11,
// column 1 is screen column 11. ScreenSetWindow changes that state and the runtime's window
// together, keeping standard output in step.
const ScreenArea& Win() {
  internal::EnsureStarted();
  return internal::State().window;
}
int Ax(int x) { return Win().x1 - 1 + x; }
int Ay(int y) { return Win().y1 - 1 + y; }

}  // namespace

// The values follow the field order of BoxChars: top row, the two sides, bottom row, then the
// joints.
BoxChars BoxStyle(int style) {
  switch (style) {
    case 0: return {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    case 2: return {0xC9, 0xCD, 0xBB, 0xBA, 0xBA, 0xC8, 0xCD, 0xBC, 0xCC, 0xB9};
    case 3: return {0xD5, 0xCD, 0xB8, 0xB3, 0xB3, 0xD4, 0xCD, 0xBE, 0xC6, 0xB5};
    case 4: return {0xD6, 0xC4, 0xB7, 0xBA, 0xBA, 0xD3, 0xC4, 0xBD, 0xC7, 0xB6};
    default: return {0xDA, 0xC4, 0xBF, 0xB3, 0xB3, 0xC0, 0xC4, 0xD9, 0xC3, 0xB4};
  }
}

void ScreenWriteAt(int x, int y, uint8_t attr, std::string_view text) {
  video::Write(Ax(x), Ay(y), attr, text, Win());
}

void ScreenWriteCentered(int y, uint8_t attr, std::string_view text) {
  const int width = Win().x2 - Win().x1 + 1;
  // A 10-character text in 80 columns starts at 36. An odd blank goes to the right. Text wider
  // than the window gets a start below 1 and loses characters at both ends: 90 characters start at
  // -4 and lose 5 on each side.
  const int x = (width - static_cast<int>(text.size())) / 2 + 1;
  ScreenWriteAt(x, y, attr, text);
}

void ScreenWriteHot(int x, int y, uint8_t attr, uint8_t hot_attr, std::string_view text) {
  video::WriteHot(Ax(x), Ay(y), attr, hot_attr, text, Win());
}

void ScreenWriteCell(int x, int y, uint8_t attr, uint8_t ch) {
  video::Put(Ax(x), Ay(y), attr, ch, Win());
}

uint8_t ScreenReadChar(int x, int y) { return video::CharAt(Ax(x), Ay(y)); }
void ScreenReadChars(int x, int y, int count, uint8_t* chars) { video::CharsAt(Ax(x), Ay(y), count, chars); }
uint8_t ScreenReadAttr(int x, int y) { return video::AttrAt(Ax(x), Ay(y)); }

std::string ScreenReadText(int x1, int x2, int y) {
  std::string text;
  for (int x = x1; x <= x2; ++x) {
    // Columns outside the window are skipped, not blanked, so the result can be shorter than
    // asked: columns 15 to 25 of a 20-wide window give 6 characters.
    if (!video::Inside(Win(), Ax(x), Ay(y))) continue;
    text.push_back(static_cast<char>(video::CharAt(Ax(x), Ay(y))));
  }
  return text;
}

void ScreenFillBox(int x1, int y1, int x2, int y2, uint8_t attr, uint8_t ch) {
  video::Fill(Ax(x1), Ay(y1), Ax(x2), Ay(y2), attr, ch, Win());
}

void ScreenClear(uint8_t attr, uint8_t ch) {
  const ScreenArea& w = Win();
  // The window's own corners are already screen coordinates, so they must not go through Ax and
  // Ay.
  video::Fill(w.x1, w.y1, w.x2, w.y2, attr, ch);
}

void ScreenBox(int x1, int y1, int x2, int y2, uint8_t attr, int style) {
  video::Fill(Ax(x1), Ay(y1), Ax(x2), Ay(y2), attr, ' ', Win());
  // Drawn after the fill, which covers the border cells too and would wipe the frame.
  video::Frame(Ax(x1), Ay(y1), Ax(x2), Ay(y2), attr, style, Win());
}

void ScreenShadowBox(int x1, int y1, int x2, int y2, uint8_t attr, int style) {
  ScreenBox(x1, y1, x2, y2, attr, style);
  ScreenShadow(x1, y1, x2, y2);
}

void ScreenShadow(int x1, int y1, int x2, int y2) {
  video::Shadow(Ax(x1), Ay(y1), Ax(x2), Ay(y2), Win());
}

void ScreenTitledBox(int x1, int y1, int x2, int y2, uint8_t border_attr, uint8_t title_attr,
                     uint8_t body_attr, int style, std::string_view title) {
  video::Fill(Ax(x1) + 1, Ay(y1) + 1, Ax(x2) - 1, Ay(y2) - 1, body_attr, ' ', Win());
  video::Frame(Ax(x1), Ay(y1), Ax(x2), Ay(y2), border_attr, style, Win());
  // Comes last because the title overwrites part of the frame's edge.
  video::Title(Ax(x1), Ay(y1), Ax(x2), Ay(y2), title_attr, title, Win());
}

void ScreenHorizLine(int x1, int x2, int y, uint8_t attr, int style) {
  video::HorizLine(Ax(x1), Ax(x2), Ay(y), attr, style, Win());
}

void ScreenSetWindow(int x1, int y1, int x2, int y2) {
  internal::EnsureStarted();
  ScreenArea a = video::Intersect({x1, y1, x2, y2}, video::kWholeScreen);
  // A box with nothing on the screen leaves the previous window in force.
  if (a.x2 < a.x1 || a.y2 < a.y1) return;
  internal::State().window = a;
  pc::rt::Window(a.x1, a.y1, a.x2, a.y2);
}

void ScreenResetWindow() { ScreenSetWindow(1, 1, video::kColumns, video::kRows); }

ScreenArea ScreenWindow() { return Win(); }

void ScreenGotoXY(int x, int y) {
  if (x < 1 || x > video::kColumns || y < 1 || y > video::kRows) return;
  // The BIOS counts from 0, so (1, 1) becomes (0, 0). Positions off the screen are ignored, and
  // the write window plays no part.
  pc::bios::SetCursorPos(static_cast<uint8_t>(x - 1), static_cast<uint8_t>(y - 1));
}

// The high byte is the cursor's first scan line and the low byte its last: 6 to 7 is an underline,
// 0 to 7 a block. Bit 0x20 of the high byte hides the cursor.
void ScreenCursorOn() { pc::bios::SetCursorShape(0x0607); }
void ScreenCursorBlock() { pc::bios::SetCursorShape(0x0007); }
void ScreenCursorOff() { pc::bios::SetCursorShape(0x2000); }

int HotTextWidth(std::string_view text) {
  int n = 0;
  for (char c : text) n += c != '~';
  return n;
}

char HotTextLetter(std::string_view text) {
  size_t p = text.find('~');
  // No mark, a mark at the very end, or two marks in a row all mean no hot letter.
  if (p == std::string_view::npos || p + 1 >= text.size() || text[p + 1] == '~') return 0;
  return static_cast<char>(CaseMapChar(static_cast<uint8_t>(text[p + 1])));
}

std::string PadText(std::string_view text, int width) {
  // Also keeps a negative width from becoming a huge size_t below. With width 4, "Hi" gains two
  // blanks and "Help me" is cut to "Help".
  if (width <= 0) return {};
  std::string s(text.substr(0, static_cast<size_t>(width)));
  s.resize(static_cast<size_t>(width), ' ');
  return s;
}

}  // namespace ui
