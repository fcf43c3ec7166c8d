// Operations on one text window, in window-relative positions: cursor moves
// (clamped to the window), cells, boxes scrolled, filled and recoloured, and
// the hardware cursor with its style. Every box and cell is translated to
// the screen and clipped to the 80 x 25 screen before a hook sees it; empty
// boxes reach no hook.
#pragma once
#include <cstddef>
#include <cstdint>

#include "emulation/emu_state.h"

namespace tolvan::emu {

// Scroll directions of the scroll hook.
inline constexpr uint8_t kScrollUp = 1, kScrollDown = 2, kScrollLeft = 3, kScrollRight = 4;

// Clamps (x, y) into the window, stores it and moves the hardware cursor
// when the window owns it.
inline void WinGotoXY(EmuWindow& w, int x, int y);
inline void WinPutCell(const EmuWindow& w, int x, int y, uint8_t attr, uint8_t ch);
// count 0 blanks the box; vacated cells take the window's attr.
void WinScroll(const EmuWindow& w, uint8_t direction, int x1, int y1, int x2, int y2, int count);
// x2 and y2 are first clipped to the window's width and height.
void WinFill(const EmuWindow& w, int x1, int y1, int x2, int y2, uint8_t attr, uint8_t ch);
void WinRecolour(const EmuWindow& w, int x1, int y1, int x2, int y2, uint8_t attr);
void WinClear(const EmuWindow& w, uint8_t attr, uint8_t ch);
// The window becomes the cursor owner; the hardware cursor moves to its
// cursor and takes its stored style.
void WinTakeCursor(EmuWindow& w);

enum class CursorStyle : uint8_t { kNormal, kBlock, kHidden };
// Applies the style through the BIOS and stores it in the window (hidden is
// stored as block).
void SetCursorStyle(EmuWindow& w, CursorStyle style);
// Applies the style stored in modes bits 2-3 (block when 8, else normal).
void ReapplyCursorStyle(const EmuWindow& w);

// Absolute screen position of a window cell, and whether it is on screen.
inline int ScreenX(const EmuWindow& w, int x) { return w.left - 1 + x; }
inline int ScreenY(const EmuWindow& w, int y) { return w.top - 1 + y; }
inline bool OnScreen(int sx, int sy) {
  return sx >= 1 && sx <= kScreenColumns && sy >= 1 && sy <= kScreenRows;
}

// ---- The two operations on every printed character ----

inline void WinGotoXY(EmuWindow& w, int x, int y) {
  w.cursorX = static_cast<uint8_t>(x < 1 ? 1 : x > w.width() ? w.width() : x);
  w.cursorY = static_cast<uint8_t>(y < 1 ? 1 : y > w.height() ? w.height() : y);
  if (!w.cursorOwner) return;
  const int sx = ScreenX(w, w.cursorX), sy = ScreenY(w, w.cursorY);
  if (OnScreen(sx, sy)) State().hooks.gotoXY(static_cast<uint8_t>(sx), static_cast<uint8_t>(sy));
}

// WinGotoXY(w, cursorX + 1, cursorY) for a cursor known to be left of the
// right edge.
inline void WinStepRight(EmuWindow& w) {
  ++w.cursorX;
  if (!w.cursorOwner) return;
  const int sx = ScreenX(w, w.cursorX), sy = ScreenY(w, w.cursorY);
  if (OnScreen(sx, sy)) State().hooks.gotoXY(static_cast<uint8_t>(sx), static_cast<uint8_t>(sy));
}

// Text from the cursor rightwards up to the cell before the window's right
// edge, in the window's attribute, with the cursor moved past it: what
// WinPutCell and WinStepRight do byte by byte, the cursor hook told once.
// Returns how many bytes it wrote: 0 when the cursor is at or past the
// edge, or the window is not wholly on the screen (where each cell and
// cursor move is clipped on its own).
size_t WinPrintRow(EmuWindow& w, const uint8_t* text, size_t count);
// The most bytes WinPrintRow takes now.
size_t WinRowRoom(const EmuWindow& w);

inline void WinPutCell(const EmuWindow& w, int x, int y, uint8_t attr, uint8_t ch) {
  const int sx = ScreenX(w, x), sy = ScreenY(w, y);
  if (OnScreen(sx, sy))
    State().hooks.writeCell(static_cast<uint8_t>(sx), static_cast<uint8_t>(sy), attr, ch);
}

}  // namespace tolvan::emu
