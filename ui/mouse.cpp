// The toolkit's mouse calls over the int 33h driver, in 1-based cells.
#include "ui/mouse.h"

#include "platform/mouse.h"
#include "ui/toolkit_state.h"

namespace ui {
namespace {

// Converts between the toolkit's cells and the driver's pixels, 8 to a cell each way, and keeps
// the calls from reaching the driver when no mouse is installed. MouseReset must run first,
// because it sets the flag that the other calls test. Cell 80 becomes pixel 632, and pixels 632 to
// 639 read back as cell 80; cells below 1 count as cell 1.
uint16_t ToPixels(int cell) { return static_cast<uint16_t>((cell < 1 ? 0 : cell - 1) * 8); }

}  // namespace

bool MouseReset() {
  internal::ToolkitState& s = internal::State();
  s.mouse_installed = pc::mouse::Reset() != 0;
  s.buttons_seen = 0;
  return s.mouse_installed;
}

bool MouseInstalled() { return internal::State().mouse_installed; }

void MouseShow() {
  if (MouseInstalled()) pc::mouse::Show();
}

void MouseHide() {
  if (MouseInstalled()) pc::mouse::Hide();
}

void MouseGetStatus(bool& left, bool& middle, bool& right, int& x, int& y) {
  left = middle = right = false;
  x = y = 1;
  if (!MouseInstalled()) return;
  uint8_t buttons;
  uint16_t px, py;
  pc::mouse::GetStatus(buttons, px, py);
  // What the caller saw is no longer a new press for KeyGetInput.
  internal::State().buttons_seen = buttons;
  left = buttons & pc::mouse::kLeft;
  middle = buttons & pc::mouse::kMiddle;
  right = buttons & pc::mouse::kRight;
  x = px / 8 + 1;
  y = py / 8 + 1;
}

void MouseSetPosition(int x, int y) {
  if (MouseInstalled()) pc::mouse::SetPosition(ToPixels(x), ToPixels(y));
}

void MouseConfine(int x1, int y1, int x2, int y2) {
  if (!MouseInstalled()) return;
  pc::mouse::SetHorizontalLimits(ToPixels(x1), ToPixels(x2));
  pc::mouse::SetVerticalLimits(ToPixels(y1), ToPixels(y2));
}

void MouseSetCursor(uint8_t ch, uint8_t attr) {
  // The driver ANDs the cell with the first mask and XORs in the second. A zero first mask wipes
  // the cell, so the pointer shows exactly ch in attr.
  if (MouseInstalled()) pc::mouse::SetTextCursor(0x0000, static_cast<uint16_t>(attr << 8 | ch));
}

}  // namespace ui
