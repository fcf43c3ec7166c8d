// The ANSI interpreter: ESC and CSI sequences with PC colours, always on
// window 0. Three states (ground, escape, CSI), each a table of byte ranges
// to an action and the next state.
#pragma once
#include <cstdint>

#include "emulation/emu_state.h"

namespace tolvan::emu {

void AnsiGround(uint8_t b);
void AnsiEscape(uint8_t b);
void AnsiCsi(uint8_t b);

// Where an ANSI sequence returns to: the AVATAR ground state while the ANSI
// fallback and AVATAR level 1 are both on, else the ANSI ground state.
Handler AnsiGroundState();

// Select graphic rendition on attribute a with the reverse-video flag.
uint8_t ApplySgr(uint8_t a, const uint8_t* params, int count, bool& reverseVideo);

}  // namespace tolvan::emu
