// The window writer: one byte into a window at its cursor, with BEL, BS,
// TAB, LF and CR as controls, insert mode, the four writing directions and
// the four wrap modes. It is the whole of the TTY emulation and what the
// AVATAR interpreter prints through.
#pragma once
#include <cstddef>
#include <cstdint>

#include "emulation/emu_state.h"
#include "emulation/window_ops.h"

namespace tolvan::emu {

void WriteToWindowByTable(EmuWindow& w, uint8_t b);

// The common case (a glyph, left-to-right, no insert, not at the right
// edge) inline; everything else through the controls table.
inline constexpr uint8_t kSlowModes = mode::kInsert | mode::kReversed | mode::kVertical;
inline void WriteToWindow(EmuWindow& w, uint8_t b) {
  if (b >= 0x0E && !(w.modes & kSlowModes) && !w.cursorLock && w.cursorX < w.width()) {
    WinPutCell(w, w.cursorX, w.cursorY, w.attr, b);
    WinStepRight(w);
    return;
  }
  WriteToWindowByTable(w, b);
}
// The current window.
inline void WindowWriter(uint8_t b) { WriteToWindow(CurrentWindow(), b); }
// WindowWriter for each byte of text (all 0x0E and above) in turn, the
// common case a row at a time.
void WindowWriterText(const uint8_t* text, size_t count);
// Whether WindowWriterText may write the window's text a row at a time
// (left-to-right, no insert, the cursor free).
inline bool WritesRows(const EmuWindow& w) { return !(w.modes & kSlowModes) && !w.cursorLock; }

// Writing directions, from modes bits 4 and 7.
enum class Direction : uint8_t { kLeftToRight, kRightToLeft, kTopToBottom, kBottomToTop };
inline Direction DirectionOf(uint8_t modes) {
  return static_cast<Direction>(((modes & mode::kVertical) ? 2 : 0) |
                                ((modes & mode::kReversed) ? 1 : 0));
}

}  // namespace tolvan::emu
