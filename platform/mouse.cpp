// The mouse driver (int 33h) in text mode: virtual-pixel position, buttons,
// show counter, limits and the text cursor masks.
#include "platform/mouse.h"

#include <algorithm>

#include "platform/cpu.h"
#include "platform/host_input.h"
#include "platform/window.h"

namespace pc::mouse {
namespace {

struct MouseState {
  bool installed = true;
  int show = -1;  // visible at 0
  uint16_t x = 320, y = 96;
  uint8_t buttons = 0;
  uint16_t min_x = 0, max_x = 639, min_y = 0, max_y = 199;
  uint16_t screen_mask = 0x77FF, cursor_mask = 0x7700;
};
MouseState g;

// Text mode: positions are whole cells.
uint16_t Clamp(int v, uint16_t lo, uint16_t hi) {
  // The clamp runs on a signed int, so a negative pixel value from a column or row of 0 lands on
  // the lower limit instead of wrapping to a huge one. Clearing the low three bits then rounds
  // down to the cell's left or top edge: 639 becomes 632.
  v = std::clamp<int>(v, lo, hi);
  return static_cast<uint16_t>(v & ~7);
}

void Confine() {
  g.x = Clamp(g.x, g.min_x, g.max_x);
  g.y = Clamp(g.y, g.min_y, g.max_y);
}

}  // namespace

int Reset() {
  InterruptWindow();
  if (!g.installed) return 0;
  // Limits, masks, position and the show counter all return to their defaults, so the pointer is
  // hidden again until Show.
  g = MouseState{};
  return 3;
}

void Show() {
  // The counter stops at 0 here but has no floor in Hide, so after two calls to Hide it takes two
  // of Show to make the pointer visible.
  if (g.show < 0) ++g.show;
}
void Hide() { --g.show; }
bool Visible() { return g.installed && g.show >= 0; }

void GetStatus(uint8_t& buttons, uint16_t& x, uint16_t& y) {
  InterruptWindow();
  buttons = g.buttons;
  x = g.x;
  y = g.y;
}

void SetPosition(uint16_t x, uint16_t y) {
  g.x = x;
  g.y = y;
  Confine();
}

void SetHorizontalLimits(uint16_t min_x, uint16_t max_x) {
  // Swapped limits are put in order, since std::clamp needs low <= high; Confine then pulls the
  // current position into the new range.
  g.min_x = std::min(min_x, max_x);
  g.max_x = std::max(min_x, max_x);
  Confine();
}

void SetVerticalLimits(uint16_t min_y, uint16_t max_y) {
  g.min_y = std::min(min_y, max_y);
  g.max_y = std::max(min_y, max_y);
  Confine();
}

void SetTextCursor(uint16_t screen_mask, uint16_t cursor_mask) {
  g.screen_mask = screen_mask;
  g.cursor_mask = cursor_mask;
}

uint16_t ScreenMask() { return g.screen_mask; }
uint16_t CursorMask() { return g.cursor_mask; }

void HostEvent(int column, int row, uint8_t buttons) {
  if (!g.installed) return;
  // 1-based cells become virtual pixels: column 80 gives 632, row 25 gives 192.
  g.x = Clamp((column - 1) * 8, g.min_x, g.max_x);
  g.y = Clamp((row - 1) * 8, g.min_y, g.max_y);
  g.buttons = buttons & (kLeft | kRight | kMiddle);
  CountHostInput();
  detail::NoteWake();
}

void SetInstalled(bool installed) {
  // The whole state is replaced first, because the defaults would set installed back to true.
  g = MouseState{};
  g.installed = installed;
}

}  // namespace pc::mouse
