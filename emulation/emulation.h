// The terminal emulation's entry points for the terminal program: start-up,
// reset, the byte entries for TTY (EmuWriteChar) and for the ANSI and
// AVATAR types (EmuFeedByte), the terminal-type selections, the screen size
// while a status line is shown, key waiting and the hooks around child
// programs. Screen output goes through the EmuHooks (emu_hooks.h); the
// direct-video set is in video_primitives.h.
//
// Replies (ESC [6n cursor reports, ESC Z and Ctrl-V Ctrl-Q Ctrl-Q
// identification, AVATAR screen queries) go to the reply hook; the default
// discards them. To answer the remote system, install a reply hook that
// sends to the port:
//     EmuHooks hooks = VideoHooks();
//     hooks.reply = [](std::string_view bytes) { ComPutString(bytes); };
//     EmuSetHooks(hooks);
#pragma once
#include <cstddef>
#include <cstdint>

#include "emulation/emu_hooks.h"
#include "emulation/emu_state.h"

namespace tolvan {

// Detects DESQview, installs the note timer on interrupt 1Ch (unless
// DESQview is present), installs the default hooks, resets to 80 x 25 and
// remembers the BIOS cursor shape.
void EmuStartup();
// Every window back to the full columns x rows screen with attribute 7,
// tab stops and ANSI parameters reset, AVATAR level 1 on, DLE quoting on,
// the AVATAR ground state current.
void EmuReset(uint8_t columns, uint8_t rows);
// One received byte for every terminal type but TTY.
void EmuFeedByte(uint8_t b);
// True when b, fed now, would only be printed at the cursor: text in the
// ANSI or AVATAR ground state with no prefix pending. Printing keeps that
// state, so bytes found so one after another may go to EmuPrintText
// together.
inline bool EmuPrintsAsText(uint8_t b) {
  const emu::EmuState& s = emu::State();
  const bool plain = s.level1 ? !s.dlePending : s.prefix == emu::Prefix::kNone;
  return plain && b >= 0x1C && (s.handler == emu::Handler::kAnsiGround || s.handler == emu::Handler::kAvtGround);
}
// What EmuFeedByte leaves for each byte in turn, for bytes that each passed
// EmuPrintsAsText; the cursor hook hears only where each row's text ends.
void EmuPrintText(const uint8_t* text, size_t count);
// The same for EmuWriteChar and bytes 0x0E and above (TTY's text).
inline bool EmuWritesAsText(uint8_t b) { return b >= 0x0E; }
void EmuWriteText(const uint8_t* text, size_t count);
// How many of the next text bytes EmuPrintText (tty: EmuWriteText) writes
// now as one row, with the video hooks' cursor (the BIOS cursor) taken past
// them: up to that many in one call leave every cell and the cursor as
// byte by byte would after the last, and each byte's cell, right before the
// cursor, as it was after that byte. 0 when the next byte is printed on its
// own, or where the BIOS cursor would not follow each byte (a window
// without the cursor, other hooks).
size_t EmuTextRowRoom(bool tty);
// One byte straight into the window writer of the current window (TTY).
void EmuWriteChar(uint8_t b);

void EmuSelectAnsi();
void EmuSelectAvatar0(bool ansiFallback);
void EmuSetAnsiFallback(bool on);  // "AVT0+/ANSI", "AVT1/ANSI": ESC starts an ANSI sequence
void EmuSetAnsiBbs(bool on);       // "ANSI-BBS": ESC [J clears and homes

// All 256 windows become the full columns x rows screen; cursors stay where
// they are unless now outside their window.
void EmuSetScreenSize(uint8_t columns, uint8_t rows);

// Waits for a key (giving DESQview the time slice meanwhile when present)
// and returns its character, 0 first for an extended key.
uint8_t EmuWaitKey();

// Removes the note timer when installed, else installs it; then swaps the
// interrupt vectors with the runtime's. Called before and after a child
// program.
void EmuToggleHooks();

// DOS function 2Bh with the DESQview signature; true when present.
bool EmuDetectMultitasker();

}  // namespace tolvan
