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

void PopMenu::AddSeparator() { items_.push_back({"-", 0, 0, {}}); }

void PopMenu::SetPosition(int x, int y) {
  x_ = x;
  y_ = y;
}

void PopMenu::SetColours(const MenuColours& colours) { colours_ = colours; }

void PopMenu::SetHelpLine(int x, int y, int width, uint8_t attr) {
  help_x_ = x;
  help_y_ = y;
  help_width_ = width;
  help_attr_ = attr;
}

void PopMenu::SetSelected(int n) { selected_ = n; }

int PopMenu::Run() {
  video::CursorKeeper cursor;
  internal::MenuColumn column(items_, colours_, style_, title_);
  const int w = column.inner_width() + 2, h = column.inner_height() + 2;
  const int x = x_ ? x_ : (video::kColumns - w) / 2 + 1;
  const int y = y_ ? y_ : std::max(1, (video::kRows - h) / 2 + 1);
  column.Show(x, y);
  if (selected_ > 1) column.Select(selected_);
  internal::HelpRow help;
  help.Set(help_x_, help_y_, help_width_, help_attr_);
  const bool any_help = std::any_of(items_.begin(), items_.end(),
                                    [](const MenuItem& i) { return !i.help.empty(); });
  int result = -1;
  while (result < 0) {
    if (any_help && column.selected()) help.Show(column.item(column.selected()).help);
    const int code = KeyGetInput();
    switch (code) {
      case key::kEsc: result = 0; break;
      case key::kUp: column.Step(-1); break;
      case key::kDown: column.Step(1); break;
      case key::kHome: case key::kPgUp: column.First(); break;
      case key::kEnd: case key::kPgDn: column.Last(); break;
      case key::kEnter:
        if (column.selected()) result = column.item(column.selected()).id;
        break;
      case key::kMouseLeft: case key::kMouseDouble: case key::kMouseRight: {
        bool inside = false;
        const int n = column.ItemAt(KeyLastX(), KeyLastY(), &inside);
        if (!inside) result = 0;
        else if (n) result = column.item(n).id;
        break;
      }
      default:
        if (int n = column.ItemForKey(code)) {
          column.Select(n);
          result = column.item(n).id;
        }
    }
  }
  help.Restore();
  column.Hide();
  return result;
}

// ---------------------------------------------------------------- BarMenu

BarMenu::BarMenu() : colours_(ThemeMenuColours()), help_attr_(ToolkitTheme().window_body) {}

void BarMenu::AddLine(std::string_view line) {
  if (line == "-") {
    AddSeparator();
    return;
  }
  const bool pulldown = !line.empty() && line.front() == '\\';
  if (pulldown) line.remove_prefix(1);
  const size_t q1 = line.find('"');
  std::string_view label = line.substr(0, q1);
  std::string_view help, id_text;
  if (q1 != std::string_view::npos) {
    std::string_view rest = line.substr(q1 + 1);
    const size_t q2 = rest.find('"');
    help = rest.substr(0, q2);
    if (q2 != std::string_view::npos) id_text = rest.substr(q2 + 1);
  }
  int id = 0;
  while (!id_text.empty() && id_text.front() == ' ') id_text.remove_prefix(1);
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
  if (pulldowns_.empty()) AddPulldown("", "");
  pulldowns_.back().items.push_back({std::string(label), id, hot_key, std::string(help)});
}

void BarMenu::AddSeparator() {
  if (pulldowns_.empty()) AddPulldown("", "");
  pulldowns_.back().items.push_back({"-", 0, 0, {}});
}

void BarMenu::SetColours(const MenuColours& colours) { colours_ = colours; }

void BarMenu::SetHelpLine(int x, int y, int width, uint8_t attr) {
  help_x_ = x;
  help_y_ = y;
  help_width_ = width;
  help_attr_ = attr;
}

int BarMenu::Run(int start_key) {
  video::CursorKeeper cursor;
  if (pulldowns_.empty()) return 0;
  const int count = static_cast<int>(pulldowns_.size());
  int x = 2;
  for (Pulldown& p : pulldowns_) {
    p.x = x;
    x += HotTextWidth(p.title.text);
  }
  auto draw_bar = [&](int current) {
    video::Fill(1, 1, video::kColumns, 1, colours_.normal, ' ');
    for (int i = 0; i < count; ++i) {
      const bool on = i == current;
      video::WriteHot(pulldowns_[i].x, 1, on ? colours_.selected : colours_.normal,
                      on ? colours_.selected_hot : colours_.hot, pulldowns_[i].title.text);
    }
  };
  auto title_for_letter = [&](char letter) {
    for (int i = 0; i < count; ++i)
      if (letter != 0 && HotTextLetter(pulldowns_[i].title.text) == letter) return i;
    return -1;
  };
  auto title_at = [&](int mx) {
    for (int i = 0; i < count; ++i)
      if (mx >= pulldowns_[i].x && mx < pulldowns_[i].x + HotTextWidth(pulldowns_[i].title.text))
        return i;
    return -1;
  };

  int current = 0;
  bool open = true;
  if (start_key != key::kEnter) {
    const int i = title_for_letter(key::AltLetter(start_key));
    if (i >= 0) current = i;
    else open = false;
  }

  internal::HelpRow help;
  help.Set(help_x_, help_y_, help_width_, help_attr_);
  int result = -1;
  while (result < 0) {
    Pulldown& p = pulldowns_[current];
    internal::MenuColumn column(p.items, colours_, 1, "");
    draw_bar(current);
    if (open && !p.items.empty()) column.Show(p.x - 1, 2);
    int next = current;
    bool reopen = open;
    while (next == current && reopen == open && result < 0) {
      const bool listing = column.shown() && column.selected();
      help.Show(listing ? column.item(column.selected()).help : p.title.help);
      const int code = KeyGetInput();
      const char alt = key::AltLetter(code);
      if (code == key::kEsc) {
        result = 0;
      } else if (code == key::kLeft) {
        next = (current + count - 1) % count;
      } else if (code == key::kRight) {
        next = (current + 1) % count;
      } else if (code == key::kUp && column.shown()) {
        column.Step(-1);
      } else if (code == key::kDown || code == key::kEnter) {
        if (column.shown()) {
          if (code == key::kDown) column.Step(1);
          else if (column.selected()) result = column.item(column.selected()).id;
        } else if (p.items.empty()) {
          if (code == key::kEnter && p.title.id != 0) result = p.title.id;
          else reopen = true;
        } else {
          reopen = true;
        }
      } else if (code == key::kHome && column.shown()) {
        column.First();
      } else if (code == key::kEnd && column.shown()) {
        column.Last();
      } else if (alt != 0 && title_for_letter(alt) >= 0) {
        next = title_for_letter(alt);
        reopen = true;
      } else if (code == key::kMouseLeft || code == key::kMouseDouble ||
                 code == key::kMouseRight) {
        const int mx = KeyLastX(), my = KeyLastY();
        bool inside = false;
        const int n = column.ItemAt(mx, my, &inside);
        if (my == 1 && title_at(mx) >= 0) {
          next = title_at(mx);
          reopen = true;
          if (next == current && p.items.empty() && p.title.id != 0) result = p.title.id;
        } else if (n) {
          result = column.item(n).id;
        } else if (!inside) {
          result = 0;
        }
      } else if (column.shown()) {
        if (int n = column.ItemForKey(code)) result = column.item(n).id;
      } else if (code > 0 && code < 256) {
        const int i = title_for_letter(static_cast<char>(CaseMapChar(static_cast<uint8_t>(code))));
        if (i >= 0) {
          next = i;
          reopen = true;
        }
      }
    }
    if (column.shown()) column.Hide();
    current = next;
    open = reopen || open;
  }
  draw_bar(-1);
  help.Restore();
  return result;
}

}  // namespace ui
