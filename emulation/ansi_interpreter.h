// The ANSI interpreter: ESC and CSI sequences with PC colours, always on
// window 0. Three states (ground, escape, CSI), each a table of byte ranges
// to an action and the next state.
#pragma once
#include <cstddef>
#include <cstdint>

#include "emulation/emu_state.h"
#include "emulation/window_ops.h"

namespace tolvan::emu {

void AnsiGround(uint8_t b);
// The ground state from its table alone, without the short path for text.
void AnsiGroundByTable(uint8_t b);
void AnsiEscape(uint8_t b);
void AnsiCsi(uint8_t b);

// Where an ANSI sequence returns to: the AVATAR ground state while the ANSI
// fallback and AVATAR level 1 are both on, else the ANSI ground state.
Handler AnsiGroundState();

// Printing in the ground state, the start of a CSI sequence, parameter
// digits and separators: inline, as they are
// most of the bytes of ANSI screens.
void AnsiPrintAtRightEdge();
inline void AnsiPrint(uint8_t b) {
  EmuWindow& w = Window0();
  WinPutCell(w, w.cursorX, w.cursorY, w.attr, b);
  if (w.cursorX < w.width()) WinStepRight(w);
  else AnsiPrintAtRightEdge();
}
// AnsiPrint for each byte of text (all 0x1C and above) in turn.
void AnsiPrintText(const uint8_t* text, size_t count);
inline void AnsiStartCsi() {
  EmuState& s = State();
  s.params.fill(0);
  s.paramIndex = 1;
}
inline void AnsiSeparator() {
  EmuState& s = State();
  if (s.paramIndex < kAnsiParams) ++s.paramIndex;
}
inline void AnsiDigit(uint8_t b) {
  EmuState& s = State();
  uint8_t& p = s.params[static_cast<size_t>(s.paramIndex - 1)];
  p = static_cast<uint8_t>(p * 10 + (b - '0'));
}

// The final byte "m" on window 0's attribute.
void AnsiSelectRendition();
// Select graphic rendition on attribute a with the reverse-video flag.
uint8_t ApplySgr(uint8_t a, const uint8_t* params, int count, bool& reverseVideo);

}  // namespace tolvan::emu
