// Push buttons and the box of lines with buttons that message and prompt
// boxes are made of.
#include "ui/button_row.h"

#include <algorithm>

#include "ui/keys.h"
#include "ui/screen.h"
#include "ui/system.h"
#include "ui/video.h"
#include "ui/window.h"

namespace ui::internal {

// Lays out and runs a modal box of text lines above a row of buttons, and provides the drawing and
// key matching for single buttons. RunButtonBox sizes and centres the window from its contents,
// notes each button's column, then loops: it draws the row, waits for one key or click, and either
// moves the focus or ends with a result. Button widths come from this one function, so that
// drawing, spacing and hit testing agree.
int ButtonWidth(const std::string& label) { return HotTextWidth(label); }

void DrawButton(int x, int y, const std::string& label, bool focused, const FieldColours& c,
                uint8_t body_attr) {
  const uint8_t attr = focused ? c.button_focused : c.button;
  const uint8_t hot = focused ? c.button_focused_hot : c.button_hot;
  video::WriteHot(x, y, attr, hot, label);
  const int w = ButtonWidth(label);
  // Keeps the background and sets the foreground to black: body attribute 0x1F gives 0x10. The
  // lower half block on the right and the upper half blocks one row down, shifted by one column,
  // then join into one shadow.
  const uint8_t shadow = static_cast<uint8_t>(body_attr & 0xF0);
  video::Put(x + w, y, shadow, 0xDC);
  for (int i = 1; i <= w; ++i) video::Put(x + i, y + 1, shadow, 0xDF);
}

bool MatchesHotKey(int code, int hot_key, const std::string& label) {
  // Rejecting 0 here also means that a button with hot_key 0 has no key of its own.
  if (code <= 0) return false;
  if (code == hot_key) return true;
  // Only single-byte codes have a case; larger ones, such as function keys, pass unchanged.
  auto upper = [](int k) { return k > 0 && k < 256 ? CaseMapChar(static_cast<uint8_t>(k)) : k; };
  if (hot_key > 0 && hot_key < 256 && code < 256 && upper(code) == upper(hot_key)) return true;
  const char letter = HotTextLetter(label);
  if (letter == 0) return false;
  if (code < 256 && upper(code) == static_cast<uint8_t>(letter)) return true;
  return key::AltLetter(code) == letter;
}

int RunButtonBox(int style, const std::string& title, const std::vector<std::string>& lines,
                 const uint8_t colours[4], const std::vector<BoxButton>& buttons, int esc_result) {
  constexpr int kGap = 3;
  int text_width = HotTextWidth(title) + 4;
  for (const std::string& line : lines) text_width = std::max(text_width, int(line.size()));
  int buttons_width = 0;
  // The extra cell is the shadow column. Buttons of 6 and 10 cells need 7 + 11 + 3 = 21.
  for (const BoxButton& b : buttons) buttons_width += ButtonWidth(b.label) + 1;
  buttons_width += kGap * (static_cast<int>(buttons.size()) - 1);
  // The cap leaves one free screen column on each side of the borders.
  const int inner = std::min(std::max(text_width, buttons_width) + 2, video::kColumns - 4);
  // Two borders, the button row and the shadow row below it make up the 4.
  const int height = static_cast<int>(lines.size()) + 4;
  // On 80 columns an inner width of 40 gives x1 = 38 / 2 + 1 = 20 and x2 = 61.
  const int x1 = (video::kColumns - (inner + 2)) / 2 + 1;
  const int y1 = std::max(1, (video::kRows - height) / 2 + 1);
  const int x2 = x1 + inner + 1, y2 = std::min(video::kRows - 1, y1 + height - 1);

  Window window;
  window.SetCoords(x1, y1, x2, y2, style);
  window.SetColours(colours[0], colours[1], colours[2], colours[3]);
  window.SetTitle(title);
  window.SetCloseControl(false);
  window.Draw();
  const ScreenArea inside{x1 + 1, y1 + 1, x2 - 1, y2 - 1};
  for (size_t i = 0; i < lines.size(); ++i)
    video::Write(x1 + 2, y1 + 1 + static_cast<int>(i), colours[1], lines[i], inside);

  const int row = y2 - 2;
  std::vector<int> xs;
  int x = x1 + 1 + (inner - buttons_width) / 2;
  for (const BoxButton& b : buttons) {
    xs.push_back(x);
    x += ButtonWidth(b.label) + 1 + kGap;
  }
  const FieldColours& fc = FormFieldColours();
  size_t focus = 0;
  auto draw = [&] {
    for (size_t i = 0; i < buttons.size(); ++i)
      DrawButton(xs[i], row, buttons[i].label, i == focus, fc, colours[1]);
  };
  video::CursorKeeper cursor;
  // Esc and a click outside the box end the loop without changing this.
  int result = esc_result;
  for (bool done = false; !done;) {
    draw();
    const int code = KeyGetInput();
    const size_t n = buttons.size();
    switch (code) {
      case key::kEsc: done = true; break;
      case key::kTab: case key::kRight: case key::kDown:
        // Without buttons the remainder would divide by zero.
        if (n) focus = (focus + 1) % n;
        break;
      case key::kShiftTab: case key::kLeft: case key::kUp:
        // Adding n first keeps the unsigned value from wrapping: from 0 of 3 buttons, (0 + 3 - 1)
        // % 3 is 2.
        if (n) focus = (focus + n - 1) % n;
        break;
      case key::kEnter: case key::kSpace:
        if (n) {
          result = buttons[focus].result;
          done = true;
        }
        break;
      case key::kMouseLeft: case key::kMouseDouble: {
        const int mx = KeyLastX(), my = KeyLastY();
        if (!video::Inside({x1, y1, x2, y2}, mx, my)) {
          done = true;
          // Leaves only the switch; done is what ends the loop. A click inside the box that misses
          // the buttons changes nothing.
          break;
        }
        for (size_t i = 0; i < n; ++i) {
          if (my == row && mx >= xs[i] && mx < xs[i] + ButtonWidth(buttons[i].label)) {
            focus = i;
            result = buttons[i].result;
            done = true;
          }
        }
        break;
      }
      default:
        // Stops at the first match, so the leftmost button wins when two share a key.
        for (size_t i = 0; i < n && !done; ++i) {
          if (MatchesHotKey(code, buttons[i].hot_key, buttons[i].label)) {
            focus = i;
            result = buttons[i].result;
            done = true;
          }
        }
    }
  }
  // Shows the button just chosen as highlighted before the box goes away.
  draw();
  window.Remove();
  return result;
}

}  // namespace ui::internal
