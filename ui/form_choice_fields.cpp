// Form fields that choose: radio groups, buttons and list boxes.
#include <algorithm>

#include "ui/button_row.h"
#include "ui/form.h"
#include "ui/keys.h"
#include "ui/screen.h"
#include "ui/system.h"
#include "ui/video.h"

namespace ui {
namespace {

// Draws and drives the form fields that offer choices: stacked options, buttons and scrolling
// lists. A handler returns 0 when it used a key or click, and otherwise the code itself for the
// form to act on. Options and buttons keep their own state, while a list's highlight lives in a
// StringList owned elsewhere, which must stay alive as long as the field points to it. Handlers
// only change state, so a change shows at the next Draw.
constexpr uint8_t kRadioMark = 0x07;  // "•"
constexpr uint8_t kArrowUp = 0x1E, kArrowDown = 0x1F, kTrack = 0xB0, kThumb = 0xDB;

}  // namespace

// ---------------------------------------------------------------- RadioField

RadioField::RadioField(int x, int y, int width, int height, std::string_view title, int hot_key,
                       int id, std::string_view help)
    : FormField(x, y, std::max(4, width), std::max(1, height), title, hot_key, id, help) {}

void RadioField::AddOption(std::string_view text) { options_.emplace_back(text); }

void RadioField::SetValue(int n) {
  if (n >= 1 && n <= static_cast<int>(options_.size())) value_ = n;
}

// Options are numbered from 1. With y_ at 5, option 3 is on row 8 under a title and on row 7
// without one. Drawing, clicks and the cursor all take their rows from here, so they stay in step.
int RadioField::OptionRow(int n) const { return y_ + (label_.empty() ? 0 : 1) + n - 1; }

bool RadioField::Contains(int x, int y) const {
  // The extent comes from the number of options, not from height_. A field without options still
  // covers its first row.
  const int last = OptionRow(std::max<int>(1, static_cast<int>(options_.size())));
  return x >= x_ && x < x_ + width_ && y >= y_ && y <= last;
}

void RadioField::Draw(const FieldColours& c, bool focused) {
  if (!label_.empty()) {
    video::WriteHot(x_, y_, focused ? c.label_focused : c.label,
                    focused ? c.label_focused_hot : c.label_hot, label_);
  }
  for (int n = 1; n <= static_cast<int>(options_.size()); ++n) {
    const int y = OptionRow(n);
    const bool on = n == value_;
    const uint8_t attr = on && focused ? c.text_focused : c.label;
    // The chosen option of a focused group is one solid bar, so its hot letter gets no colour of
    // its own.
    const uint8_t hot = on && focused ? c.text_focused : c.label_hot;
    const ScreenArea clip{x_, y, x_ + width_ - 1, y};
    video::Fill(x_, y, x_ + width_ - 1, y, attr, ' ');
    video::Write(x_, y, attr, "( )", clip);
    if (on) video::Put(x_ + 1, y, attr, kRadioMark, clip);
    // The mark takes three cells and a blank follows, so the text starts at the fifth column; the
    // clip cuts long options at the field's width.
    video::WriteHot(x_ + 4, y, attr, hot, options_[static_cast<size_t>(n - 1)], clip);
  }
}

int RadioField::HandleKey(int code) {
  const int count = static_cast<int>(options_.size());
  // Without options there is nothing to move between, so even the arrows go back to the form.
  if (count == 0) return code;
  switch (code) {
    // Both directions wrap: up from option 1 goes to the last one, and down from the last goes to
    // 1.
    case key::kUp: case key::kLeft: value_ = value_ > 1 ? value_ - 1 : count; return 0;
    case key::kDown: case key::kRight: value_ = value_ < count ? value_ + 1 : 1; return 0;
    case key::kHome: value_ = 1; return 0;
    case key::kEnd: value_ = count; return 0;
    default: break;
  }
  if (code > 32 && code < 256) {
    const uint8_t letter = CaseMapChar(static_cast<uint8_t>(code));
    for (int n = 1; n <= count; ++n) {
      // The typed letter is upper-cased before the comparison, and the first option with that hot
      // letter wins. A letter matching none is returned to the form.
      if (HotTextLetter(options_[static_cast<size_t>(n - 1)]) == static_cast<char>(letter)) {
        value_ = n;
        return 0;
      }
    }
  }
  return code;
}

int RadioField::HandleClick(int code, int, int y) {
  for (int n = 1; n <= static_cast<int>(options_.size()); ++n) {
    // Only the row decides, so a click on the button mark or the text works alike. The title row
    // matches no option and its click is handed back.
    if (OptionRow(n) == y) {
      value_ = n;
      return 0;
    }
  }
  return code;
}

bool RadioField::CursorCell(int& x, int& y) const {
  if (options_.empty()) return false;
  x = x_ + 1;
  // The cursor sits between the brackets of the chosen option.
  y = OptionRow(value_);
  return true;
}

// ---------------------------------------------------------------- ButtonField

ButtonField::ButtonField(int x, int y, std::string_view label, int result, int hot_key,
                         std::string_view help, int id)
    : FormField(x, y, HotTextWidth(label), 1, label, hot_key, id, help), result_(result) {}

void ButtonField::Draw(const FieldColours& c, bool focused) {
  internal::DrawButton(x_, y_, label_, focused, c, background_);
}

int ButtonField::HandleKey(int code) {
  if (code == key::kEnter || code == key::kSpace) {
    // A button that no form has adopted still uses up the key but has nothing to activate.
    if (form()) form()->Activate(result_);
    return 0;
  }
  return code;
}

// Returning the click unchanged leaves the press to the form.
int ButtonField::HandleClick(int code, int, int) { return code; }

bool ButtonField::CursorCell(int&, int&) const { return false; }

// ---------------------------------------------------------------- ListField

ListField::ListField(int x, int y, int width, int height, std::string_view label, int hot_key,
                     int id, std::string_view help)
    : FormField(x, y, std::max(2, width), std::max(1, height), label, hot_key, id, help) {}

void ListField::SetList(StringList* list) {
  list_ = list;
  // Scrolling starts afresh because the old top row belonged to the previous list; Moved then
  // brings the new list's current item into view and reports it.
  top_ = 1;
  Moved();
}

// 0 means that no list is set; items count from 1.
size_t ListField::Current() const { return list_ ? list_->Current() : 0; }

void ListField::SetCurrent(size_t n) {
  if (!list_) return;
  list_->SetCurrent(n);
  Moved();
}

void ListField::SetOnChoose(Callback choose) { choose_ = std::move(choose); }
void ListField::SetOnMove(Callback move) { move_ = std::move(move); }

void ListField::Moved() {
  const size_t cur = Current();
  const size_t rows = static_cast<size_t>(height_);
  if (cur != 0) {
    if (cur < top_) top_ = cur;
    // Scrolls just far enough to show the highlight: with 5 rows, top 1 and item 8, the new top is
    // 4, showing items 4 to 8.
    if (cur >= top_ + rows) top_ = cur - rows + 1;
  } else {
    top_ = 1;
  }
  // Runs after top_ is settled, so the callback finds the field already scrolled.
  if (move_) move_(*this, cur);
}

void ListField::Draw(const FieldColours& c, bool focused) {
  DrawLabel(c, focused);
  const int text_width = width_ - 1;
  const size_t count = list_ ? list_->Count() : 0;
  const size_t cur = Current();
  for (int r = 0; r < height_; ++r) {
    const size_t item = top_ + static_cast<size_t>(r);
    // Rows past the end of the list are filled with blanks and can't carry the highlight.
    const bool on = item == cur && item <= count;
    // The highlight stays visible without focus, in the selected text colour.
    const uint8_t attr = on ? (focused ? c.button_focused : c.text_selected) : c.text;
    const int y = y_ + r;
    video::Fill(x_, y, x_ + text_width - 1, y, attr, ' ');
    if (item <= count) video::Write(x_, y, attr, PadText(list_->Text(item), text_width));
  }
  const int bar = x_ + width_ - 1;
  if (height_ >= 3) {
    video::Put(bar, y_, c.text, kArrowUp);
    video::Put(bar, y_ + height_ - 1, c.text, kArrowDown);
    for (int y = y_ + 1; y < y_ + height_ - 1; ++y) video::Put(bar, y, c.text, kTrack);
    if (count > 0) {
      const int track = height_ - 2;
      // Scales items to track cells: with height 10 the track has 8 cells, and item 25 of 50 gives
      // 24 * 7 / 49 = 3, the fourth cell. A single item is handled apart, as count - 1 would
      // divide by zero.
      const int at = count <= 1 ? 0 : static_cast<int>((cur - 1) * static_cast<size_t>(track - 1) / (count - 1));
      video::Put(bar, y_ + 1 + at, c.text, kThumb);
    }
  } else {
    video::Fill(bar, y_, bar, y_ + height_ - 1, c.text, kTrack);
  }
}

int ListField::HandleKey(int code) {
  const size_t count = list_ ? list_->Count() : 0;
  const size_t cur = Current();
  const size_t rows = static_cast<size_t>(height_);
  auto go = [&](size_t n) {
    if (count == 0) return;
    // Clamping makes the highlight stop at either end instead of wrapping as options do.
    list_->SetCurrent(std::clamp<size_t>(n, 1, count));
    Moved();
  };
  switch (code) {
    case key::kUp: go(cur > 1 ? cur - 1 : 1); return 0;
    case key::kDown: go(cur + 1); return 0;
    case key::kPgUp: go(cur > rows ? cur - rows : 1); return 0;
    case key::kPgDn: go(cur + rows); return 0;
    case key::kHome: go(1); return 0;
    case key::kEnd: go(count); return 0;
    case key::kEnter:
      // Without a callback or a current item, Enter goes back to the form, which moves on.
      if (choose_ && cur) {
        choose_(*this, cur);
        return 0;
      }
      return code;
    default: break;
  }
  if (code > 32 && code < 256 && count > 0) {
    // A letter moves to the next item that begins with it.
    const uint8_t letter = CaseMapChar(static_cast<uint8_t>(code));
    // Starts after the highlight and wraps, ending on the current item: from item 4 of 5 the order
    // is 5, 1, 2, 3, 4. Pressing the same letter again thus steps through the matches.
    for (size_t i = 1; i <= count; ++i) {
      const size_t n = (cur + i - 1) % count + 1;
      const std::string& text = list_->Text(n);
      // Leading brackets, blanks and dashes are skipped, so an item shown as "[Name" is found
      // under N.
      size_t p = text.find_first_not_of("[ -");
      if (p != std::string::npos && CaseMapChar(static_cast<uint8_t>(text[p])) == letter) {
        go(n);
        return 0;
      }
    }
    // In a list with items, a character that matches nothing is used up too and never reaches the
    // form.
    return 0;
  }
  return code;
}

int ListField::HandleClick(int code, int x, int y) {
  const size_t count = list_ ? list_->Count() : 0;
  const int bar = x_ + width_ - 1;
  if (x == bar) {
    if (count == 0) return 0;
    const size_t cur = Current();
    // On the bar the first row steps up one item and the last steps down one. Between them the
    // upper half moves back a page and the lower half forward: with height 10, rows 1 to 4 below
    // the top page back, rows 5 to 8 page forward.
    if (y == y_) list_->SetCurrent(cur > 1 ? cur - 1 : 1);
    else if (y == y_ + height_ - 1) list_->SetCurrent(std::min(count, cur + 1));
    else if (y < y_ + height_ / 2) list_->SetCurrent(cur > static_cast<size_t>(height_) ? cur - height_ : 1);
    else list_->SetCurrent(std::min(count, cur + height_));
    Moved();
    return 0;
  }
  // Contains also accepts the label, so a click there arrives here and is used up without moving
  // the highlight.
  if (y < y_ || y >= y_ + height_ || x < x_ || x >= bar) return 0;
  const size_t item = top_ + static_cast<size_t>(y - y_);
  if (item > count) return 0;
  list_->SetCurrent(item);
  Moved();
  // The item is made current and reported before it is chosen, so the callback sees it as
  // Current().
  if (code == key::kMouseDouble && choose_) choose_(*this, item);
  return 0;
}

bool ListField::CursorCell(int&, int&) const { return false; }

}  // namespace ui
