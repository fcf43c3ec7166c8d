// Message boxes (lines of text and an OK button) and prompt boxes (lines of
// text and two buttons with hot keys and results). Both are centred on the
// screen, sized to their text, and put back what they covered when they end.
//
// MessageInit is the MessageBox constructor, MessageAddLine AddLine and
// MessageShow Show; PromptInit, PromptSetButton and PromptShow likewise.
//
// Keys: Tab, Shift-Tab and the arrow keys move between the buttons, Enter or
// Space presses the highlighted one, a button's hot key (either case; with or
// without Alt) presses it, a click on it presses it. Esc ends a message box
// and gives a prompt box the result 4 (Cancel/No); so does a click outside it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

class MessageBox {
 public:
  MessageBox(int style, std::string_view title);  // MessageInit
  void AddLine(std::string_view line);             // MessageAddLine
  void SetColours(uint8_t border, uint8_t body, uint8_t title, uint8_t icons);
  // Shows the box with an OK button and waits for it (Enter, Esc, O, a click).
  void Show();  // MessageShow

 private:
  int style_;
  std::string title_;
  std::vector<std::string> lines_;
  uint8_t colours_[4];
};

class PromptBox {
 public:
  PromptBox(int style, std::string_view title);  // PromptInit
  void AddLine(std::string_view line);
  void SetColours(uint8_t border, uint8_t body, uint8_t title, uint8_t icons);
  // Button 1 or 2: label with "~" hot-letter marks, hot key (a character such
  // as 'Y'; letters match either case), result. Without this call the buttons
  // are "  ~O~K  " (3) and " ~C~ancel " (4).
  void SetButton(int number, std::string_view label, int hot_key, int result);  // PromptSetButton
  // Shows the box, waits for a button and returns its result; Esc gives 4.
  int Show();  // PromptShow

 private:
  struct Button {
    std::string label;
    int hot_key;
    int result;
  };
  int style_;
  std::string title_;
  std::vector<std::string> lines_;
  uint8_t colours_[4];
  Button buttons_[2];
};

}  // namespace ui
