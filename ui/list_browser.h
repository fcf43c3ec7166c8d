// The list browser: a window showing a StringList one item per row, with a
// highlight bar, tag marks, a scroll bar on the right frame, sideways
// scrolling, an optional message row and a key hook.
//
// Keys: Up/Down, PgUp/PgDn, Home/End (Ctrl-PgUp/Ctrl-PgDn too), Left/Right
// (sideways, 1 column; Ctrl: 8), and the list keys: 13 select, 27 end,
// 32 tag or untag the highlighted item, 276 (Alt-T) tag all, 278 (Alt-U)
// untag all. Mouse: a click highlights an item, a double click on it selects
// (523), clicks on the scroll bar scroll, the close control gives 600.
// Run ends with 13, 27, 523 or 600.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "ui/string_list.h"
#include "ui/window.h"

namespace ui {

class ListBrowser {
 public:
  // The text of one row: columns first..last (1-based) of the item's line.
  // The browser makes the item current before it asks.
  using LineFunction = std::function<std::string(size_t item, int first, int last)>;
  // Sees every key and click (with its cell; 0, 0 for keys) before the
  // browser. Returns the code the browser should act on: the same code, a
  // different one (335 to act as End), or 0 when the hook dealt with it.
  // It may call SetList, SetCurrent and Redraw.
  using KeyHook = std::function<int(int code, int x, int y)>;

  ListBrowser();
  Window& window() { return window_; }
  void SetWindow(int x1, int y1, int x2, int y2, int style);
  void SetTitle(std::string_view title);
  // The list shown (not owned). Setting it again after a reload re-attaches.
  void SetList(StringList* list);
  void SetLineFunction(LineFunction line);
  // Text of the message row, the window's last inner row (a line above it
  // divides it from the items). Empty: no message row.
  void SetMessage(std::string_view text);
  void SetKeyHook(KeyHook hook);

  // Draws the window (if it is not drawn yet) and the rows, then runs until
  // an ending key; the window stays drawn.
  int Run();
  size_t Current() const;
  void SetCurrent(size_t n);  // also scrolls it into view
  void Redraw();              // the rows, scroll bar and message row
  void Remove() { window_.Remove(); }
  // Cells of the rows area (for hooks that interpret clicks).
  int rows_top() const;
  int rows_bottom() const;
  int message_row() const;

 private:
  int HandleCode(int code, int x, int y);
  void DrawRow(int row, size_t highlighted);
  void DrawScrollBar();
  std::string LineOf(size_t item, int first, int last);
  void Clamp();
  void ScrollBarClick(int y);

  Window window_;
  StringList* list_ = nullptr;
  LineFunction line_;
  std::string message_;
  KeyHook hook_;
  uint8_t normal_, selected_, tag_, message_attr_;
  size_t top_ = 1;
  int first_column_ = 1;
};

}  // namespace ui
