// Framed windows: a box with a frame style, four colours, a title on the
// frame, a close control "[■]" at the left of the top edge and a shadow.
// Drawing a window keeps what it covers; Remove puts that back.
//
// WindowInit is the constructor; WindowSetCoords, WindowSetColours,
// WindowSetTitle, WindowDraw and WindowGetInput are the methods below.
// The destructor frees the kept image without drawing, so a caller that
// restores its own saved screen first and then drops the window is safe.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/saved_screen.h"

namespace ui {

class Window {
 public:
  Window();  // WindowInit: (1,1)-(80,25), style 1, the theme's window colours
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Outer corners including the frame (whole-screen cells).
  void SetCoords(int x1, int y1, int x2, int y2, int style);
  void SetColours(uint8_t border, uint8_t body, uint8_t title, uint8_t icons);
  void SetTitle(std::string_view title);  // see screen.h for placement codes
  void SetCloseControl(bool on);          // default on

  // Keeps what the window and its shadow cover, then draws frame, blank body,
  // title and close control. Drawing an already drawn window redraws it.
  void Draw();
  // Puts back what the window covered.
  void Remove();
  bool drawn() const { return under_.saved(); }

  // KeyGetInput, with a left click on the close control (or Alt-F3) given
  // as 600 (key::kWindowClose). x and y receive the cell of a click.
  virtual int GetInput(int* x = nullptr, int* y = nullptr);
  // The close control's cell (its middle character) or false without one.
  bool OnCloseControl(int x, int y) const;

  int x1() const { return x1_; }
  int y1() const { return y1_; }
  int x2() const { return x2_; }
  int y2() const { return y2_; }
  int style() const { return style_; }
  uint8_t border_attr() const { return border_; }
  uint8_t body_attr() const { return body_; }
  uint8_t icon_attr() const { return icons_; }
  // Interior (inside the frame): first and last cells.
  int inner_x1() const { return x1_ + 1; }
  int inner_y1() const { return y1_ + 1; }
  int inner_x2() const { return x2_ - 1; }
  int inner_y2() const { return y2_ - 1; }

 private:
  int x1_ = 1, y1_ = 1, x2_ = 80, y2_ = 25, style_ = 1;
  uint8_t border_, body_, title_attr_, icons_;
  std::string title_;
  bool close_control_ = true;
  SavedScreen under_;
};

}  // namespace ui
