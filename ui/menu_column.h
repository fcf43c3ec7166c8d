// A framed column of menu items with a highlight (internal to ui/): the
// body of pop-up menus and of the bar menu's pull-downs.
#pragma once
#include <string>
#include <vector>

#include "ui/menu.h"
#include "ui/window.h"

namespace ui::internal {

class MenuColumn {
 public:
  MenuColumn(const std::vector<MenuItem>& items, const MenuColours& colours, int style,
             std::string title);
  // Inner width and height the items need (the frame adds 2 each way).
  int inner_width() const { return width_; }
  int inner_height() const { return static_cast<int>(items_.size()); }
  // Draws with the frame's top-left corner at (x, y), moved left or up as
  // far as needed to stay on the screen.
  void Show(int x, int y);
  void Hide();
  void Draw();
  // 1-based item highlighted (0 when there is none to highlight).
  int selected() const { return selected_; }
  void Select(int n);
  void Step(int direction);  // next / previous choosable item, wrapping
  void First();
  void Last();
  // The item whose hot key or hot letter code is, or 0.
  int ItemForKey(int code) const;
  // The item on the cell, or 0; true in inside when the cell is in the frame.
  int ItemAt(int x, int y, bool* inside = nullptr) const;
  const MenuItem& item(int n) const { return items_[static_cast<size_t>(n - 1)]; }
  bool Choosable(int n) const;
  bool shown() const { return window_.drawn(); }

 private:
  const std::vector<MenuItem>& items_;
  MenuColours colours_;
  int style_;
  std::string title_;
  int width_ = 0;
  int selected_ = 0;
  Window window_;
};

// Writes help padded to width at (x, y) in attr; keeps what it covers the
// first time and puts it back on Restore.
class HelpRow {
 public:
  void Set(int x, int y, int width, uint8_t attr);
  void Show(const std::string& help);
  void Restore();

 private:
  int x_ = 1, y_ = 25, width_ = 80;
  uint8_t attr_ = 0x70;
  SavedScreen under_;
};

}  // namespace ui::internal
