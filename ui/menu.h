// Menus: the pop-up menu (a framed column of items) and the bar menu (a bar
// on row 1 whose titles open pull-down menus). Items carry an id, a hot key
// and a help line; "~" marks the hot letter in an item's text.
//
// Keys in a menu: Up/Down (wrapping), Home/End, Enter chooses, Esc gives 0,
// an item's hot key or hot letter (either case) chooses it at once. Mouse: a
// click on an item chooses it, a click outside the menu gives 0.
// A menu with no items waits for Esc (or a click outside) and gives 0.
//
// The help line of the highlighted item is written on the help row (default
// row 25 from column 1, 80 wide, for the bar menu from column 10, 71 wide);
// the row is put back when the menu ends.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ui {
namespace internal {
class MenuColumn;
}

struct MenuItem {
  std::string text;  // with "~" marks; "-" alone: a separator line
  int id = 0;
  int hot_key = 0;   // key code; 0 = the hot letter only
  std::string help;
};

struct MenuColours {
  uint8_t normal, hot, selected, selected_hot, border, title;
};

class PopMenu {
 public:
  PopMenu();  // PopMenuInit: style 1, no title, centred
  void SetStyleTitle(int style, std::string_view title);  // MenuSetStyleTitle
  void AddItem(std::string_view text, int id, int hot_key, std::string_view help = {});  // MenuAddItem
  void AddSeparator();
  // Top-left corner of the frame; by default the menu is centred.
  void SetPosition(int x, int y);
  // Shows the menu, lets the user choose and removes it again: the chosen
  // item's id, or 0 for none.
  int Run();

 private:
  friend class BarMenu;
  static constexpr int kGoOn = -1;  // a key's answer while the menu stays
  // What one key does: the chosen id, 0 to leave, or kGoOn.
  int OnKey(int code, internal::MenuColumn& column);
  std::vector<MenuItem> items_;
  int style_ = 1;
  std::string title_;
  int x_ = 0, y_ = 0;  // 0 = centred
  MenuColours colours_;
  int help_x_ = 1, help_y_ = 25, help_width_ = 80;
  uint8_t help_attr_;
};

// The bar on row 1. Built from lines in this form:
//   label "help" id       an item of the pull-down above it
//   \label "help" id      a pull-down title (the id is optional; it is the
//                         result when the pull-down has no items)
//   -                     a separator in the pull-down
// written without blanks around the quotes: " ~R~ead... \"Locate a file\"201"
// and "\ ~F~ile \"File commands". Labels keep their blanks.
class BarMenu {
 public:
  BarMenu();
  void AddLine(std::string_view line);
  void AddPulldown(std::string_view label, std::string_view help, int id = 0);
  void AddItem(std::string_view label, std::string_view help, int id, int hot_key = 0);
  void AddSeparator();
  void SetHelpLine(int x, int y, int width, uint8_t attr);
  // Draws the bar and runs it. start_key: Enter (13) opens the first
  // pull-down; an Alt key (256 + scan code) opens the pull-down whose title's
  // hot letter it names (Alt-F: " ~F~ile "). Left/Right move between the
  // pull-downs, Alt-letters and the titles' hot letters jump, Esc gives 0.
  // Returns the chosen id. The bar stays on row 1 afterwards; the pull-down
  // and the help row are put back.
  int Run(int start_key = 13);

 private:
  struct Pulldown {
    MenuItem title;
    std::vector<MenuItem> items;
    int x = 0;  // column of the title on the bar
  };
  static constexpr int kGoOn = -1;
  // The pull-down on show, whether it is open, and the result once there is one.
  struct BarState {
    int current = 0;
    bool open = true;
    int result = kGoOn;
    void Open(int pulldown) {
      current = pulldown;
      open = true;
    }
    bool operator==(const BarState&) const = default;
  };
  int Count() const { return static_cast<int>(pulldowns_.size()); }
  void DrawBar(int current) const;  // -1: no title highlighted
  int TitleForLetter(char letter) const;  // the pull-down, or -1
  int TitleAt(int x) const;
  BarState OnKey(int code, internal::MenuColumn& column, BarState now) const;
  std::vector<Pulldown> pulldowns_;
  MenuColours colours_;
  int help_x_ = 10, help_y_ = 25, help_width_ = 71;
  uint8_t help_attr_;
};

}  // namespace ui
