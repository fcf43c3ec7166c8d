// A row of push buttons drawn with the toolkit's button look (internal to
// ui/): hot letters, the highlighted button, a half-block shadow.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ui/form.h"

namespace ui::internal {

// Draws a button with label at (x, y): its shown width plus a shadow column
// right of it and a shadow row below it, on a background of body_attr.
void DrawButton(int x, int y, const std::string& label, bool focused, const FieldColours& colours,
                uint8_t body_attr);
int ButtonWidth(const std::string& label);

struct BoxButton {
  std::string label;
  int hot_key;
  int result;
};

// A centred box of lines with buttons under them; returns the result of the
// pressed button, or esc_result for Esc and for a click outside the box.
int RunButtonBox(int style, const std::string& title, const std::vector<std::string>& lines,
                 const uint8_t colours[4], const std::vector<BoxButton>& buttons, int esc_result);

// Whether code presses a button with this hot key and label: the key itself,
// the hot letter in either case, or Alt with the letter.
bool MatchesHotKey(int code, int hot_key, const std::string& label);

}  // namespace ui::internal
