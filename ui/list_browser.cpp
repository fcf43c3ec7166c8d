// The list browser: items in a window with a highlight bar, tag marks, a
// scroll bar on the right frame, sideways scrolling and a message row.
#include "ui/list_browser.h"

#include <algorithm>

#include "ui/keys.h"
#include "ui/screen.h"
#include "ui/toolkit.h"
#include "ui/video.h"

namespace ui {
namespace {

constexpr uint8_t kTagMark = 0xFB;     // "√"
constexpr uint8_t kArrowUp = 0x1E, kArrowDown = 0x1F, kTrack = 0xB0, kThumb = 0xDB;
constexpr int kMaxColumn = 255;

// The codes that end Run. A key hook can end the browser by returning one of the key codes here,
// whatever was really pressed.
bool IsEndKey(int code) {
  return code == key::kEnter || code == key::kEsc || code == key::kMouseDouble || code == key::kWindowClose;
}

}  // namespace

// The colours are copied once, so a browser keeps those of the theme in force when it was
// constructed.
ListBrowser::ListBrowser() {
  const Theme& t = ToolkitTheme();
  normal_ = t.list_normal;
  selected_ = t.list_selected;
  tag_ = t.list_tag;
  message_attr_ = t.list_message;
}

void ListBrowser::SetWindow(int x1, int y1, int x2, int y2, int style) {
  window_.SetCoords(x1, y1, x2, y2, style);
}

void ListBrowser::SetTitle(std::string_view title) { window_.SetTitle(title); }

void ListBrowser::SetList(StringList* list) {
  list_ = list;
  // Clamp also moves the list's own current item: a list with items but no current one (0) gets
  // item 1.
  Clamp();
  if (window_.drawn()) Redraw();
}

void ListBrowser::SetLineFunction(LineFunction line) { line_ = std::move(line); }
void ListBrowser::SetMessage(std::string_view text) { message_ = text; }
void ListBrowser::SetKeyHook(KeyHook hook) { hook_ = std::move(hook); }

int ListBrowser::rows_top() const { return window_.inner_y1(); }
int ListBrowser::rows_bottom() const {
  // A message costs two rows, its own and the dividing line: if the last inner row is 20, the
  // items end at 18, the line is on 19 and the message on 20.
  return message_.empty() ? window_.inner_y2() : window_.inner_y2() - 2;
}
int ListBrowser::message_row() const { return message_.empty() ? 0 : window_.inner_y2(); }

size_t ListBrowser::Current() const { return list_ ? list_->Current() : 0; }

void ListBrowser::SetCurrent(size_t n) {
  if (!list_) return;
  list_->SetCurrent(n);
  Clamp();
  if (window_.drawn()) Redraw();
}

// Makes the current item valid and moves top_ just far enough to show it. With 10 rows, top_ 1 and
// current item 18, top_ becomes 18 - 10 + 1 = 9, so items 9 to 18 show.
void ListBrowser::Clamp() {
  const size_t count = list_ ? list_->Count() : 0;
  const size_t rows = static_cast<size_t>(std::max(1, rows_bottom() - rows_top() + 1));
  if (count == 0) {
    top_ = 1;
    return;
  }
  const size_t cur = list_->Current() == 0 ? 1 : list_->Current();
  list_->SetCurrent(cur);
  if (cur < top_) top_ = cur;
  if (cur >= top_ + rows) top_ = cur - rows + 1;
  // Leaves no blank rows below the last item while there are items to fill them: with 25 items and
  // 10 rows, top_ is at most 16. A list shorter than the window starts at 1.
  if (top_ + rows > count + 1) top_ = count >= rows ? count - rows + 1 : 1;
  top_ = std::max<size_t>(top_, 1);
}

std::string ListBrowser::LineOf(size_t item, int first, int last) {
  if (line_) return line_(item, first, last);
  const std::string& text = list_->Text(item);
  // A row scrolled past its end is empty. The test must come before substr, which throws when the
  // start lies beyond the text; a length that runs past the end is merely cut.
  if (first > static_cast<int>(text.size())) return {};
  return text.substr(static_cast<size_t>(first - 1), static_cast<size_t>(last - first + 1));
}

// The highlighted item is passed in because, during Redraw, the list's current item is the row
// being drawn and not the one under the bar.
void ListBrowser::DrawRow(int row, size_t highlighted) {
  const int y = rows_top() + row;
  const int x1 = window_.inner_x1(), x2 = window_.inner_x2();
  const size_t item = top_ + static_cast<size_t>(row);
  const bool exists = list_ && item <= list_->Count();
  const bool on = exists && item == highlighted;
  const uint8_t attr = on ? selected_ : normal_;
  // The whole row is cleared first, which removes what a longer line left behind and blanks the
  // rows after the last item.
  video::Fill(x1, y, x2, y, attr, ' ');
  if (!exists) return;
  if (list_->Tagged(item)) video::Put(x1, y, on ? attr : tag_, kTagMark);
  const int text_x = x1 + 1;  // after the tag mark's column
  const int width = x2 - text_x + 1;
  if (width <= 0) return;
  const std::string text = LineOf(item, first_column_, first_column_ + width - 1);
  video::Write(text_x, y, attr, text, {text_x, y, x2, y});
}

void ListBrowser::DrawScrollBar() {
  const int x = window_.x2(), top = rows_top(), bottom = rows_bottom();
  const uint8_t attr = window_.icon_attr();
  // Needs at least three rows: two arrows and one track cell.
  if (bottom - top < 2) return;
  video::Put(x, top, attr, kArrowUp);
  video::Put(x, bottom, attr, kArrowDown);
  for (int y = top + 1; y < bottom; ++y) video::Put(x, y, attr, kTrack);
  const size_t count = list_ ? list_->Count() : 0;
  if (count == 0) return;
  const int track = bottom - top - 1;
  const size_t cur = list_->Current();
  // Maps item 1 to the first track cell and the last item to the last cell. With 50 items, a track
  // of 8 and item 25 this is 24 * 7 / 49 = 3, rounded down. A single item is handled apart, as
  // count - 1 would divide by zero.
  const int at = count <= 1 ? 0
                            : static_cast<int>((cur - 1) * static_cast<size_t>(track - 1) / (count - 1));
  video::Put(x, top + 1 + at, attr, kThumb);
}

void ListBrowser::Redraw() {
  if (!window_.drawn()) return;
  Clamp();
  // Read after Clamp, which may have changed the current item.
  const size_t saved = list_ ? list_->Current() : 0;
  const int rows = rows_bottom() - rows_top() + 1;
  for (int r = 0; r < rows; ++r) {
    // The line function reads the list's current item as the row's own.
    if (list_ && top_ + static_cast<size_t>(r) <= list_->Count()) list_->SetCurrent(top_ + r);
    DrawRow(r, saved);
    // Put back after each row, so that the scroll bar drawn next, and the caller, find the real
    // current item.
    if (list_) list_->SetCurrent(saved);
  }
  DrawScrollBar();
  if (!message_.empty()) {
    video::HorizLine(window_.x1(), window_.x2(), window_.inner_y2() - 1, window_.border_attr(),
                     window_.style() == 0 ? 1 : window_.style());
    video::Fill(window_.inner_x1(), message_row(), window_.inner_x2(), message_row(), message_attr_,
                ' ');
    video::Write(window_.inner_x1(), message_row(), message_attr_, message_,
                 {window_.inner_x1(), message_row(), window_.inner_x2(), message_row()});
  }
}

// Only the list's current item moves here; the Redraw that follows in Run brings the view along.
void ListBrowser::ScrollBarClick(int y) {
  const size_t count = list_ ? list_->Count() : 0;
  if (count == 0) return;
  const size_t rows = static_cast<size_t>(rows_bottom() - rows_top() + 1);
  size_t cur = list_->Current();
  if (y == rows_top()) cur = cur > 1 ? cur - 1 : 1;
  else if (y == rows_bottom()) cur = std::min(count, cur + 1);
  else {
    const int track = rows_bottom() - rows_top() - 1;
    // The reverse of the thumb calculation: with 50 items and a track of 8, the fourth track cell
    // gives 1 + 3 * 49 / 7 = 22.
    const size_t target = 1 + static_cast<size_t>(y - rows_top() - 1) * (count - 1) /
                                  static_cast<size_t>(std::max(1, track - 1));
    // One click moves by a page at most. With 10 rows and target 22, item 5 goes to 15, item 40 to
    // 30, and item 30 straight to 22. A click above the current item while that is within the
    // first page's worth of items goes to item 1.
    cur = target < cur ? (cur > rows ? std::max(target, cur - rows) : 1)
                       : std::min({count, cur + rows, std::max(target, cur)});
  }
  list_->SetCurrent(cur);
}

int ListBrowser::HandleCode(int code, int x, int y) {
  const size_t count = list_ ? list_->Count() : 0;
  const size_t rows = static_cast<size_t>(rows_bottom() - rows_top() + 1);
  const size_t cur = Current();
  // Holds the target within the list and does nothing when it is empty, so the cases below may
  // overshoot.
  auto go = [&](size_t n) {
    if (count) list_->SetCurrent(std::clamp<size_t>(n, 1, count));
  };
  const int width = window_.inner_x2() - window_.inner_x1() + 1;
  switch (code) {
    case key::kUp: go(cur > 1 ? cur - 1 : 1); break;
    case key::kDown: go(cur + 1); break;
    // Paging shifts top_ together with the item, so the bar keeps its screen row: with 10 rows,
    // PgDn takes top_ 11 and item 14 to 21 and 24. Near the ends Clamp corrects top_ at the next
    // Redraw.
    case key::kPgUp: top_ = top_ > rows ? top_ - rows : 1; go(cur > rows ? cur - rows : 1); break;
    case key::kPgDn: top_ += rows; go(cur + rows); break;
    case key::kHome: case key::kCtrlPgUp: case key::kCtrlHome: go(1); break;
    case key::kEnd: case key::kCtrlPgDn: case key::kCtrlEnd: go(count); break;
    case key::kLeft: first_column_ = std::max(1, first_column_ - 1); break;
    case key::kRight: first_column_ = std::min(kMaxColumn - width, first_column_ + 1); break;
    case key::kCtrlLeft: first_column_ = std::max(1, first_column_ - 8); break;
    case key::kCtrlRight: first_column_ = std::min(kMaxColumn - width, first_column_ + 8); break;
    case key::kSpace:
      if (cur) list_->SetTagged(cur, !list_->Tagged(cur));
      break;
    case 276:  // Alt-T
      if (list_) list_->TagAll(true);
      break;
    case 278:  // Alt-U
      if (list_) list_->TagAll(false);
      break;
    case key::kMouseLeft: case key::kMouseDouble: {
      if (window_.OnCloseControl(x, y)) return key::kWindowClose;
      if (x == window_.x2() && y >= rows_top() && y <= rows_bottom()) {
        ScrollBarClick(y);
        break;
      }
      if (x >= window_.inner_x1() && x <= window_.inner_x2() && y >= rows_top() &&
          y <= rows_bottom()) {
        const size_t item = top_ + static_cast<size_t>(y - rows_top());
        // A click on a blank row below the last item changes nothing.
        if (item <= count) {
          go(item);
          if (code == key::kMouseDouble) return key::kMouseDouble;
        }
      }
      break;
    }
    default: break;
  }
  // In a very wide window kMaxColumn - width can fall below 1, while columns count from 1.
  if (first_column_ < 1) first_column_ = 1;
  // A double click that hit no item, such as one on the scroll bar, must not end Run as a
  // selection.
  return code == key::kMouseDouble ? 0 : code;
}

int ListBrowser::Run() {
  video::CursorKeeper cursor;
  if (!window_.drawn()) window_.Draw();
  Redraw();
  for (;;) {
    int code = KeyGetInput();
    int x = 0, y = 0;
    if (code >= key::kMouseLeft && code <= key::kMouseDouble) {
      x = KeyLastX();
      y = KeyLastY();
    }
    // Translated before the hook runs, so the hook sees the close code in place of a left click. A
    // double click there reaches the hook as it is, and HandleCode turns it into the close code.
    if (code == key::kMouseLeft && window_.OnCloseControl(x, y)) code = key::kWindowClose;
    if (hook_) {
      code = hook_(code, x, y);
      if (code == 0) {
        // The hook may have changed the list or its current item, so the rows are drawn again even
        // though the code is used up.
        Redraw();
        continue;
      }
    }
    // For clicks the result of HandleCode counts, since the cell decides whether they select,
    // close or only move the bar. Other keys are carried out and dropped, while ending keys skip
    // HandleCode and leave the loop after a last Redraw.
    if (code == key::kMouseLeft || code == key::kMouseDouble) {
      code = HandleCode(code, x, y);
    } else if (!IsEndKey(code)) {
      HandleCode(code, x, y);
      code = 0;
    }
    Redraw();
    if (code != 0 && IsEndKey(code)) return code;
  }
}

}  // namespace ui
