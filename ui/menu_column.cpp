// The framed item column shared by pop-up menus and pull-downs, and the help
// row they write on.
#include "ui/menu_column.h"

#include <algorithm>

#include "ui/button_row.h"
#include "ui/system.h"
#include "ui/screen.h"
#include "ui/video.h"

namespace ui::internal {

// Lays out menu items in a framed window, tracks the highlighted one and maps keys and mouse cells
// to 1-based item numbers. The constructor sizes the column and picks the first choosable item.
// Show puts up the frame and then calls Draw, which does nothing until the window is up, so the
// highlight can be set beforehand. Items are held by reference: the caller's vector must outlive
// the column. HelpRow works separately, keeping the covered cells from its first Show until
// Restore.
MenuColumn::MenuColumn(const std::vector<MenuItem>& items, const MenuColours& colours, int style,
                       std::string title)
    : items_(items), colours_(colours), style_(style), title_(std::move(title)) {
  width_ = HotTextWidth(title_) + 2;
  for (const MenuItem& item : items_) width_ = std::max(width_, HotTextWidth(item.text));
  width_ = std::min(width_, video::kColumns - 4);
  First();
}

bool MenuColumn::Choosable(int n) const {
  return n >= 1 && n <= inner_height() && item(n).text != "-";
}

void MenuColumn::Show(int x, int y) {
  const int w = width_ + 2, h = inner_height() + 2;
  // The upper limits leave two columns free on the right and one row below: at 80 columns with w =
  // 22, x is at most 57 and the frame ends in column 78. std::max keeps the bounds in order for
  // clamp when the menu is too tall.
  x = std::clamp(x, 1, std::max(1, video::kColumns - w - 1));
  y = std::clamp(y, 1, std::max(1, video::kRows - h));
  window_.SetCoords(x, y, x + w - 1, y + h - 1, style_);
  window_.SetColours(colours_.border, colours_.normal, colours_.title, colours_.border);
  window_.SetTitle(title_);
  window_.SetCloseControl(false);
  window_.Draw();
  Draw();
}

void MenuColumn::Hide() { window_.Remove(); }

void MenuColumn::Draw() {
  if (!shown()) return;
  const int x = window_.x1() + 1;
  for (int n = 1; n <= inner_height(); ++n) {
    const int y = window_.y1() + n;
    if (item(n).text == "-") {
      // Runs from border to border so its ends become joints. A frameless menu uses style 1 here,
      // since a style 0 line would be blank.
      video::HorizLine(window_.x1(), window_.x2(), y, colours_.border, style_ == 0 ? 1 : style_);
      continue;
    }
    const bool on = n == selected_;
    const uint8_t attr = on ? colours_.selected : colours_.normal;
    const uint8_t hot = on ? colours_.selected_hot : colours_.hot;
    video::Fill(x, y, x + width_ - 1, y, attr, ' ');
    video::WriteHot(x, y, attr, hot, item(n).text, {x, y, x + width_ - 1, y});
  }
}

void MenuColumn::Select(int n) {
  if (Choosable(n)) selected_ = n;
  Draw();
}

void MenuColumn::Step(int direction) {
  const int count = inner_height();
  if (count == 0) return;
  int n = selected_ == 0 ? (direction > 0 ? 0 : 1) : selected_;
  for (int i = 0; i < count; ++i) {
    // Wraps in 1..count: with 5 items, 5 steps down to (5 - 1 + 1 + 5) % 5 + 1 = 1, and 1 steps up
    // to 5. Adding count keeps the remainder from going negative.
    n = (n - 1 + direction + count) % count + 1;
    if (Choosable(n)) {
      Select(n);
      return;
    }
  }
}

void MenuColumn::First() {
  selected_ = 0;
  for (int n = 1; n <= inner_height(); ++n)
    if (Choosable(n)) {
      selected_ = n;
      break;
    }
  Draw();
}

void MenuColumn::Last() {
  for (int n = inner_height(); n >= 1; --n)
    if (Choosable(n)) {
      Select(n);
      return;
    }
}

// Exact hot keys are tried over the whole column first, so a later item's hot key wins over an
// earlier item's hot letter.
int MenuColumn::ItemForKey(int code) const {
  for (int n = 1; n <= inner_height(); ++n) {
    if (!Choosable(n)) continue;
    const MenuItem& it = item(n);
    if (it.hot_key != 0 && code == it.hot_key) return n;
  }
  for (int n = 1; n <= inner_height(); ++n) {
    if (!Choosable(n)) continue;
    const char letter = HotTextLetter(item(n).text);
    // Codes from 256 up are extended keys; without the range test the cast would turn 321 into 65,
    // the letter A.
    if (letter != 0 && code > 0 && code < 256 &&
        CaseMapChar(static_cast<uint8_t>(code)) == static_cast<uint8_t>(letter))
      return n;
  }
  // Letter keys match hot keys given as letters in either case.
  for (int n = 1; n <= inner_height(); ++n) {
    if (!Choosable(n)) continue;
    const int hk = item(n).hot_key;
    if (hk > 0 && hk < 256 && code > 0 && code < 256 &&
        CaseMapChar(static_cast<uint8_t>(code)) == CaseMapChar(static_cast<uint8_t>(hk)))
      return n;
  }
  return 0;
}

int MenuColumn::ItemAt(int x, int y, bool* inside) const {
  const bool in = shown() && video::Inside({window_.x1(), window_.y1(), window_.x2(), window_.y2()}, x, y);
  if (inside) *inside = in;
  if (!in || x == window_.x1() || x == window_.x2()) return 0;
  // The top border gives 0 and the bottom one count + 1; Choosable rejects both.
  const int n = y - window_.y1();
  return Choosable(n) ? n : 0;
}

void HelpRow::Set(int x, int y, int width, uint8_t attr) {
  x_ = x;
  y_ = y;
  width_ = width;
  attr_ = attr;
}

void HelpRow::Show(const std::string& help) {
  // Saved only once, or a second help text would save the first one as background.
  if (!under_.saved()) under_.SaveBox(x_, y_, x_ + width_ - 1, y_);
  video::Write(x_, y_, attr_, PadText(help, width_));
}

void HelpRow::Restore() {
  under_.Restore();
  under_.Done();
}

}  // namespace ui::internal
