// Pop-up menus and the bar menu with its pull-downs.
#include "ui/menu.h"

#include <algorithm>
#include <charconv>

#include "ui/keys.h"
#include "ui/menu_column.h"
#include "ui/screen.h"
#include "ui/system.h"
#include "ui/toolkit.h"
#include "ui/video.h"

namespace ui {
namespace {

MenuColours ThemeMenuColours() {
  const Theme& t = ToolkitTheme();
  return {t.menu_normal, t.menu_hot, t.menu_selected, t.menu_selected_hot, t.menu_border,
          t.menu_normal};
}

// What a key does in a menu; both kinds of menu read keys through this table
// and answer each action in their own way. Any other key is a hot key or
// letter.
enum class MenuAction { kOther, kCancel, kUp, kDown, kFirst, kLast, kChoose, kPrevious, kNext, kClick };

struct MenuKey {
  int code;
  MenuAction action;
};

// PgUp acts as Home and PgDn as End, as menus do not page. The middle button is not listed and so
// counts as kOther.
constexpr MenuKey kMenuKeys[] = {
    {key::kEnter, MenuAction::kChoose},    {key::kEsc, MenuAction::kCancel},
    {key::kHome, MenuAction::kFirst},      {key::kUp, MenuAction::kUp},
    {key::kPgUp, MenuAction::kFirst},      {key::kLeft, MenuAction::kPrevious},
    {key::kRight, MenuAction::kNext},      {key::kEnd, MenuAction::kLast},
    {key::kDown, MenuAction::kDown},       {key::kPgDn, MenuAction::kLast},
    {key::kMouseLeft, MenuAction::kClick}, {key::kMouseRight, MenuAction::kClick},
    {key::kMouseDouble, MenuAction::kClick},
};

MenuAction MenuActionFor(int code) {
  for (const MenuKey& k : kMenuKeys)
    if (k.code == code) return k.action;
  return MenuAction::kOther;
}

}  // namespace

// ---------------------------------------------------------------- PopMenu

PopMenu::PopMenu() : colours_(ThemeMenuColours()), help_attr_(ToolkitTheme().help) {}

void PopMenu::SetStyleTitle(int style, std::string_view title) {
  style_ = style;
  title_ = title;
}

void PopMenu::AddItem(std::string_view text, int id, int hot_key, std::string_view help) {
  items_.push_back({std::string(text), id, hot_key, std::string(help)});
}

// A separator is stored among the items as the text "-" with id 0 and no hot key.
void PopMenu::AddSeparator() { items_.push_back({"-", 0, 0, {}}); }

void PopMenu::SetPosition(int x, int y) {
  x_ = x;
  y_ = y;
}

int PopMenu::Run() {
  video::CursorKeeper cursor;
  internal::MenuColumn column(items_, colours_, style_, title_);
  const int w = column.inner_width() + 2, h = column.inner_height() + 2;
  // A coordinate of 0 centres the menu on that axis, independently of the other: a menu 20 wide on
  // 80 columns starts at 60 / 2 + 1 = 31. The row is held at 1 or more for a menu taller than the
  // screen.
  const int x = x_ ? x_ : (video::kColumns - w) / 2 + 1;
  const int y = y_ ? y_ : std::max(1, (video::kRows - h) / 2 + 1);
  column.Show(x, y);
  internal::HelpRow help;
  help.Set(help_x_, help_y_, help_width_, help_attr_);
  // The help row is used only if some item has help. Once it is, items without help pass their
  // empty text too, so that the help of the item before does not stay.
  const bool any_help = std::any_of(items_.begin(), items_.end(),
                                    [](const MenuItem& i) { return !i.help.empty(); });
  int result = kGoOn;
  while (result == kGoOn) {
    if (any_help && column.selected()) help.Show(column.item(column.selected()).help);
    result = OnKey(KeyGetInput(), column);
  }
  help.Restore();
  column.Hide();
  return result;
}

// Returns kGoOn to keep the menu open, 0 to cancel, or the id of the chosen item. Actions from the
// key table come first; only what they leave over is tried as a hot key.
int PopMenu::OnKey(int code, internal::MenuColumn& column) {
  switch (MenuActionFor(code)) {
    case MenuAction::kCancel: return 0;
    case MenuAction::kUp: column.Step(-1); return kGoOn;
    case MenuAction::kDown: column.Step(1); return kGoOn;
    case MenuAction::kFirst: column.First(); return kGoOn;
    case MenuAction::kLast: column.Last(); return kGoOn;
    // With nothing selected, Enter has no id to return and the menu stays open.
    case MenuAction::kChoose: return column.selected() ? column.item(column.selected()).id : kGoOn;
    case MenuAction::kClick: {
      bool inside = false;
      const int n = column.ItemAt(KeyLastX(), KeyLastY(), &inside);
      // A click outside cancels like Esc. One inside that meets no item keeps the menu open.
      if (!inside) return 0;
      return n ? column.item(n).id : kGoOn;
    }
    case MenuAction::kPrevious: case MenuAction::kNext: case MenuAction::kOther: break;
  }
  // A hot key chooses at once, without Enter; Left and Right get here as well, so an item may use
  // them as its hot key.
  if (int n = column.ItemForKey(code)) {
    column.Select(n);
    return column.item(n).id;
  }
  return kGoOn;
}

// ---------------------------------------------------------------- BarMenu

BarMenu::BarMenu() : colours_(ThemeMenuColours()), help_attr_(ToolkitTheme().window_body) {}

// Splits a line into label, quoted help and id. A leading backslash starts a pull-down, otherwise
// the line is an item of the last one: \File"Work with files"10 makes a pull-down File with that
// help and id 10.
void BarMenu::AddLine(std::string_view line) {
  if (line == "-") {
    AddSeparator();
    return;
  }
  const bool pulldown = !line.empty() && line.front() == '\\';
  if (pulldown) line.remove_prefix(1);
  const size_t q1 = line.find('"');
  // Without a quote q1 is npos, and substr then takes the whole line as the label; help stays
  // empty and the id 0.
  std::string_view label = line.substr(0, q1);
  std::string_view help, id_text;
  if (q1 != std::string_view::npos) {
    std::string_view rest = line.substr(q1 + 1);
    const size_t q2 = rest.find('"');
    // If the closing quote is absent, the rest of the line is help and the id stays 0.
    help = rest.substr(0, q2);
    if (q2 != std::string_view::npos) id_text = rest.substr(q2 + 1);
  }
  int id = 0;
  while (!id_text.empty() && id_text.front() == ' ') id_text.remove_prefix(1);
  // from_chars accepts no leading blanks, hence the loop above. It leaves id at 0 when there is no
  // number or it does not fit, and ignores text after the digits.
  std::from_chars(id_text.data(), id_text.data() + id_text.size(), id);
  if (pulldown) AddPulldown(label, help, id);
  else AddItem(label, help, id);
}

void BarMenu::AddPulldown(std::string_view label, std::string_view help, int id) {
  Pulldown p;
  p.title = {std::string(label), id, 0, std::string(help)};
  pulldowns_.push_back(std::move(p));
}

void BarMenu::AddItem(std::string_view label, std::string_view help, int id, int hot_key) {
  // An item added before any pull-down gets an untitled one, since back() on an empty vector is
  // undefined. AddSeparator does the same.
  if (pulldowns_.empty()) AddPulldown("", "");
  pulldowns_.back().items.push_back({std::string(label), id, hot_key, std::string(help)});
}

void BarMenu::AddSeparator() {
  if (pulldowns_.empty()) AddPulldown("", "");
  pulldowns_.back().items.push_back({"-", 0, 0, {}});
}


void BarMenu::SetHelpLine(int x, int y, int width, uint8_t attr) {
  help_x_ = x;
  help_y_ = y;
  help_width_ = width;
  help_attr_ = attr;
}

// An index that matches no title, such as the -1 Run passes at its end, draws the bar without a
// highlight.
void BarMenu::DrawBar(int current) const {
  video::Fill(1, 1, video::kColumns, 1, colours_.normal, ' ');
  for (int i = 0; i < Count(); ++i) {
    const bool on = i == current;
    video::WriteHot(pulldowns_[i].x, 1, on ? colours_.selected : colours_.normal,
                    on ? colours_.selected_hot : colours_.hot, pulldowns_[i].title.text);
  }
}

int BarMenu::TitleForLetter(char letter) const {
  // AltLetter gives 0 for a code that is no Alt letter or digit; that must not be compared with
  // the titles' letters.
  if (letter == 0) return -1;
  for (int i = 0; i < Count(); ++i)
    if (HotTextLetter(pulldowns_[i].title.text) == letter) return i;
  return -1;
}

int BarMenu::TitleAt(int x) const {
  for (int i = 0; i < Count(); ++i)
    if (x >= pulldowns_[i].x && x < pulldowns_[i].x + HotTextWidth(pulldowns_[i].title.text))
      return i;
  return -1;
}

int BarMenu::Run(int start_key) {
  video::CursorKeeper cursor;
  if (pulldowns_.empty()) return 0;
  // Titles follow each other without gaps from column 2: widths 6 and 8 put the first three at 2,
  // 8 and 16. TitleAt relies on these positions, so they are set before any key is read.
  int x = 2;
  for (Pulldown& p : pulldowns_) {
    p.x = x;
    x += HotTextWidth(p.title.text);
  }
  BarState state;
  // Enter keeps the initial state. An Alt key whose letter belongs to a title starts at that
  // title; any other start key begins on the bar with no pull-down open.
  if (start_key != key::kEnter) {
    const int i = TitleForLetter(key::AltLetter(start_key));
    if (i >= 0) state.current = i;
    else state.open = false;
  }
  internal::HelpRow help;
  help.Set(help_x_, help_y_, help_width_, help_attr_);
  // Each pass shows one state: it builds the column, reads keys until OnKey returns a different
  // state, then hides the column before taking that state over. A result other than kGoOn is such
  // a change and ends both loops.
  while (state.result == kGoOn) {
    const Pulldown& p = pulldowns_[state.current];
    internal::MenuColumn column(p.items, colours_, 1, "");
    DrawBar(state.current);
    // A pull-down without items never shows a column, even when the state is open; OnKey uses
    // shown() to tell the cases apart.
    if (state.open && !p.items.empty()) column.Show(p.x - 1, 2);
    // Keys that leave this pull-down as it is are handled in place.
    BarState next = state;
    while (next == state) {
      // The help follows the highlighted item while a column is listed, and otherwise the title.
      const bool listing = column.shown() && column.selected();
      help.Show(listing ? column.item(column.selected()).help : p.title.help);
      next = OnKey(KeyGetInput(), column, state);
    }
    if (column.shown()) column.Hide();
    state = next;
  }
  DrawBar(-1);
  help.Restore();
  return state.result;
}

// Works out the next state and leaves the change of pull-down to Run. Moving the bar within the
// column alters only the column, so the state compares equal and nothing is rebuilt.
BarMenu::BarState BarMenu::OnKey(int code, internal::MenuColumn& column, BarState now) const {
  const Pulldown& p = pulldowns_[now.current];
  BarState next = now;
  switch (MenuActionFor(code)) {
    case MenuAction::kCancel: next.result = 0; return next;
    // Count() is added first to keep the remainder from going negative: from title 0 of 4, (0 + 4
    // - 1) % 4 = 3.
    case MenuAction::kPrevious: next.current = (now.current + Count() - 1) % Count(); return next;
    case MenuAction::kNext: next.current = (now.current + 1) % Count(); return next;
    case MenuAction::kUp: if (column.shown()) column.Step(-1); return next;
    case MenuAction::kFirst: if (column.shown()) column.First(); return next;
    case MenuAction::kLast: if (column.shown()) column.Last(); return next;
    case MenuAction::kDown:
    case MenuAction::kChoose:
      // With a column shown, Down moves the bar and Enter chooses. Without one, Enter on a title
      // that has no items but has an id returns that id; otherwise either key opens the pull-down.
      if (column.shown()) {
        if (code == key::kDown) column.Step(1);
        else if (column.selected()) next.result = column.item(column.selected()).id;
      } else if (code == key::kEnter && p.items.empty() && p.title.id != 0) {
        next.result = p.title.id;
      } else {
        next.open = true;
      }
      return next;
    case MenuAction::kClick: {
      const int mx = KeyLastX(), my = KeyLastY();
      bool inside = false;
      const int n = column.ItemAt(mx, my, &inside);
      // The bar is tested before the column, so a click on a title is not taken as one outside the
      // column, which would cancel. A title without items gives its id only if it was already the
      // current one; the first click on it just moves there.
      if (my == 1 && TitleAt(mx) >= 0) {
        next.Open(TitleAt(mx));
        if (next.current == now.current && p.items.empty() && p.title.id != 0)
          next.result = p.title.id;
      } else if (n) {
        next.result = column.item(n).id;
      } else if (!inside) {
        next.result = 0;
      }
      return next;
    }
    case MenuAction::kOther: break;
  }
  // Alt letters of titles win over the hot keys of the open column, so one can switch pull-downs
  // from inside another.
  if (const int title = TitleForLetter(key::AltLetter(code)); title >= 0) {
    next.Open(title);
  } else if (column.shown()) {
    if (int n = column.ItemForKey(code)) next.result = column.item(n).id;
  } else if (code > 0 && code < 256) {
    // With no column shown, a plain character works like its Alt key. Extended keys and clicks,
    // from 256 up, are kept out because the cast to one byte would turn them into unrelated
    // characters.
    const char letter = static_cast<char>(CaseMapChar(static_cast<uint8_t>(code)));
    if (const int by_letter = TitleForLetter(letter); by_letter >= 0) next.Open(by_letter);
  }
  return next;
}

}  // namespace ui
