// Framed windows with title, close control and shadow, keeping what they
// cover until they are removed.
#include "ui/window.h"

#include <algorithm>

#include "ui/keys.h"
#include "ui/toolkit.h"
#include "ui/video.h"

namespace ui {
namespace {

// Paints a framed box over the screen and puts back what was there when it is removed. The first
// Draw keeps the covered cells in under_, and drawn() asks that same image, so it decides whether
// a later Draw saves again. New corners, colours or titles show at the next Draw, while the kept
// image stays that of the first.
constexpr uint8_t kCloseIcon = 0xFE;  // "■" between brackets

}  // namespace

Window::Window() {
  const Theme& t = ToolkitTheme();
  border_ = t.window_border;
  body_ = t.window_body;
  title_attr_ = t.window_title;
  icons_ = t.window_icons;
}

Window::~Window() = default;

void Window::SetCoords(int x1, int y1, int x2, int y2, int style) {
  x1_ = std::clamp(x1, 1, video::kColumns);
  y1_ = std::clamp(y1, 1, video::kRows);
  // The lower bound is the corner already clamped, so the box never turns inside out: x1 = 90, x2
  // = 10 gives 80 and 80.
  x2_ = std::clamp(x2, x1_, video::kColumns);
  y2_ = std::clamp(y2, y1_, video::kRows);
  style_ = style;
}

void Window::SetColours(uint8_t border, uint8_t body, uint8_t title, uint8_t icons) {
  border_ = border;
  body_ = body;
  title_attr_ = title;
  icons_ = icons;
}

void Window::SetTitle(std::string_view title) { title_ = title; }
void Window::SetCloseControl(bool on) { close_control_ = on; }

void Window::Draw() {
  // A redraw must not save again, or the window itself would become its own background.
  if (!drawn()) {
    under_.SaveBox(x1_, y1_, x2_ + 2, y2_ + 1);  // with the shadow
  }
  video::Fill(x1_, y1_, x2_, y2_, body_, ' ');
  video::Frame(x1_, y1_, x2_, y2_, border_, style_);
  // Seven columns at least: two corners, three icon cells and a frame cell on either side of them.
  const bool icon = close_control_ && x2_ - x1_ >= 6;
  if (icon) {
    video::Put(x1_ + 2, y1_, icons_, '[');
    video::Put(x1_ + 3, y1_, icons_, kCloseIcon);
    video::Put(x1_ + 4, y1_, icons_, ']');
  }
  video::Title(x1_, y1_, x2_, y2_, title_attr_, title_, video::kWholeScreen, icon ? 4 : 0);
  video::Shadow(x1_, y1_, x2_, y2_);
}

void Window::Remove() {
  under_.Restore();
  under_.Done();
}

bool Window::OnCloseControl(int x, int y) const {
  return close_control_ && x2_ - x1_ >= 6 && y == y1_ && x >= x1_ + 2 && x <= x1_ + 4;
}

int Window::GetInput(int* x, int* y) {
  int code = KeyGetInput();
  const int cx = KeyLastX(), cy = KeyLastY();
  if (x) *x = cx;
  if (y) *y = cy;
  if ((code == key::kMouseLeft || code == key::kMouseDouble) && OnCloseControl(cx, cy))
    return key::kWindowClose;
  // Unlike the click, the key also works in a window too narrow for the icon.
  if (code == key::Extended(0x6A) && close_control_) return key::kWindowClose;  // Alt-F3
  return code;
}

}  // namespace ui
