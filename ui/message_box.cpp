// Message boxes and prompt boxes over the shared button box.
#include "ui/message_box.h"

#include "ui/button_row.h"
#include "ui/toolkit.h"

namespace ui {

// Collects a title, text lines and colours, then hands them to the shared RunButtonBox, which does
// the drawing and waiting. Both constructors load the toolkit theme's message colours, so
// SetColours is needed only to override them, and must come before Show. MessageBox has one fixed
// button and drops the result; PromptBox keeps two replaceable buttons and returns the result.
MessageBox::MessageBox(int style, std::string_view title) : style_(style), title_(title) {
  const Theme& t = ToolkitTheme();
  SetColours(t.message_border, t.message_body, t.message_title, t.message_icons);
}

void MessageBox::AddLine(std::string_view line) { lines_.emplace_back(line); }

void MessageBox::SetColours(uint8_t border, uint8_t body, uint8_t title, uint8_t icons) {
  colours_[0] = border;
  colours_[1] = body;
  colours_[2] = title;
  colours_[3] = icons;
}

void MessageBox::Show() {
  internal::RunButtonBox(style_, title_, lines_, colours_, {{"   ~O~K   ", 'O', kResultOk}},
                         kResultOk);
}

PromptBox::PromptBox(int style, std::string_view title)
    : style_(style),
      title_(title),
      buttons_{{"   ~O~K   ", 'O', kResultOk}, {" ~C~ancel ", 'C', kResultCancel}} {
  const Theme& t = ToolkitTheme();
  SetColours(t.message_border, t.message_body, t.message_title, t.message_icons);
}

void PromptBox::AddLine(std::string_view line) { lines_.emplace_back(line); }

void PromptBox::SetColours(uint8_t border, uint8_t body, uint8_t title, uint8_t icons) {
  colours_[0] = border;
  colours_[1] = body;
  colours_[2] = title;
  colours_[3] = icons;
}

void PromptBox::SetButton(int number, std::string_view label, int hot_key, int result) {
  // Buttons count from 1 but the array from 0; other numbers are ignored and leave both buttons as
  // they were.
  if (number < 1 || number > 2) return;
  buttons_[number - 1] = {std::string(label), hot_key, result};
}

// The last argument is the result for leaving without a button, so Esc gives kResultCancel even
// after SetButton has assigned other results.
int PromptBox::Show() {
  return internal::RunButtonBox(
      style_, title_, lines_, colours_,
      {{buttons_[0].label, buttons_[0].hot_key, buttons_[0].result},
       {buttons_[1].label, buttons_[1].hot_key, buttons_[1].result}},
      kResultCancel);
}

}  // namespace ui
