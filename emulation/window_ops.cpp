// Window operations over the screen hooks, with the clipping that keeps
// every hook call on the 80 x 25 screen whatever windows the remote defines.
#include "emulation/window_ops.h"

#include <algorithm>

#include "platform/bios.h"

namespace tolvan::emu {
namespace {

// Carries out window operations by turning window-relative boxes into screen boxes like this one,
// with inclusive corners, and passing them to the screen hooks. ToScreen does the translation and
// clipping for scroll, fill and recolour, and a box with nothing left on the screen makes no hook
// call. Row printing has its own, stricter test in WinRowRoom. Cursor shapes go to the BIOS, while
// the style is remembered in the window's mode bits so that it can be applied again.
struct ScreenBox {
  uint8_t x1, y1, x2, y2;
};

// Translates a window box to the screen and clips it; false when nothing of
// it is left.
bool ToScreen(const EmuWindow& w, int x1, int y1, int x2, int y2, ScreenBox& out) {
  // Clipped as int, before narrowing to bytes, so that a large coordinate cannot wrap round to a
  // small one that looks valid.
  const int sx1 = std::max(ScreenX(w, x1), 1);
  const int sy1 = std::max(ScreenY(w, y1), 1);
  const int sx2 = std::min(ScreenX(w, x2), kScreenColumns);
  const int sy2 = std::min(ScreenY(w, y2), kScreenRows);
  if (sx1 > sx2 || sy1 > sy2) return false;
  out = {static_cast<uint8_t>(sx1), static_cast<uint8_t>(sy1), static_cast<uint8_t>(sx2),
         static_cast<uint8_t>(sy2)};
  return true;
}

void ApplyShape(uint16_t shape) { pc::bios::SetCursorShape(shape); }

}  // namespace

// Gives room only when both corners of the window are on the screen. The last column is not
// counted, so that printing never has to wrap: with width 10 and the cursor at 4 there is room for
// 6, and the cursor ends at 10.
size_t WinRowRoom(const EmuWindow& w) {
  const bool on_screen = OnScreen(ScreenX(w, 1), ScreenY(w, 1)) && OnScreen(ScreenX(w, w.width()), ScreenY(w, w.height()));
  if (!on_screen || w.cursorX < 1 || w.cursorX >= w.width() || w.cursorY < 1 || w.cursorY > w.height()) return 0;
  return static_cast<size_t>(w.width() - w.cursorX);
}

// Returns how many characters were taken, possibly fewer than count or none; the caller has to
// deal with the rest.
size_t WinPrintRow(EmuWindow& w, const uint8_t* text, size_t count) {
  const size_t room = WinRowRoom(w);
  if (room == 0) return 0;
  const size_t n = std::min(count, room);
  const int sx = ScreenX(w, w.cursorX), sy = ScreenY(w, w.cursorY);
  State().hooks.writeText(static_cast<uint8_t>(sx), static_cast<uint8_t>(sy), w.attr, text, static_cast<uint8_t>(n));
  w.cursorX = static_cast<uint8_t>(w.cursorX + n);
  // The screen has one cursor, so only a window that owns it moves it.
  if (w.cursorOwner) State().hooks.gotoXY(static_cast<uint8_t>(sx + n), static_cast<uint8_t>(sy));
  return n;
}

void WinScroll(const EmuWindow& w, uint8_t direction, int x1, int y1, int x2, int y2, int count) {
  ScreenBox b;
  if (!ToScreen(w, x1, y1, x2, y2, b)) return;
  const int n = std::clamp(count, 0, 255);
  State().hooks.scroll(direction, b.x1, b.y1, b.x2, b.y2, static_cast<uint8_t>(n), w.attr);
}

void WinFill(const EmuWindow& w, int x1, int y1, int x2, int y2, uint8_t attr, uint8_t ch) {
  ScreenBox b;
  // The far edges are cut to the window first, because ToScreen clips to the screen only and the
  // fill could otherwise spill past the window.
  if (!ToScreen(w, x1, y1, std::min(x2, w.width()), std::min(y2, w.height()), b)) return;
  State().hooks.fill(b.x1, b.y1, b.x2, b.y2, attr, ch);
}

void WinRecolour(const EmuWindow& w, int x1, int y1, int x2, int y2, uint8_t attr) {
  ScreenBox b;
  if (!ToScreen(w, x1, y1, x2, y2, b)) return;
  State().hooks.recolour(b.x1, b.y1, b.x2, b.y2, attr);
}

void WinClear(const EmuWindow& w, uint8_t attr, uint8_t ch) {
  WinFill(w, 1, 1, w.width(), w.height(), attr, ch);
}

void WinTakeCursor(EmuWindow& w) {
  w.cursorOwner = 1;
  WinGotoXY(w, w.cursorX, w.cursorY);
  ReapplyCursorStyle(w);
}

void SetCursorStyle(EmuWindow& w, CursorStyle style) {
  const uint16_t remembered = State().biosCursorShape;
  switch (style) {
    case CursorStyle::kNormal:
      ApplyShape(remembered);
      break;
    case CursorStyle::kBlock:
      // The low byte of a cursor shape is its end line. A remembered 0607 gives the block 0007,
      // while 0D0E, from a taller character cell, gives 000E.
      ApplyShape((remembered & 0xFF) > 8 ? 0x000E : 0x0007);
      break;
    case CursorStyle::kHidden:
      ApplyShape(0x0100);
      break;
  }
  const uint8_t stored = style == CursorStyle::kNormal ? mode::kStyleNormal : mode::kStyleBlock;
  w.modes = static_cast<uint8_t>((w.modes & ~mode::kStyleMask) | stored);
}

void ReapplyCursorStyle(const EmuWindow& w) {
  // SetCursorStyle also writes the mode bits, so it works on a copy; the window stays unchanged
  // and only the BIOS shape is set.
  EmuWindow copy = w;
  SetCursorStyle(copy, (w.modes & mode::kStyleMask) == mode::kStyleBlock ? CursorStyle::kBlock
                                                                          : CursorStyle::kNormal);
}

}  // namespace tolvan::emu
