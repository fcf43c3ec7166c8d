// What the tests of text drawn in runs share: the window set-ups a run must
// handle as byte by byte does, the pieces their random streams are made of,
// and video memory with the BIOS cursor as a run leaves them.
#pragma once
#include <cstdint>
#include <string>

#include "emulation/emu_state.h"
#include "emulation/emulation.h"
#include "platform/bios.h"
#include "platform/memory.h"

namespace tolvan::test {

// Window 0 as the terminal has it, smaller than the screen, larger than it,
// without the cursor, each wrap mode with insert, the other writing
// directions and a locked cursor.
struct TextRunSetup {
  const char* name;
  void (*apply)();
};
inline const TextRunSetup kTextRunSetups[] = {
    {"80 x 25", [] {}},
    {"40 x 10", [] { EmuSetScreenSize(40, 10); }},
    {"90 x 30", [] { EmuSetScreenSize(90, 30); }},
    {"no cursor", [] { emu::Window0().cursorOwner = 0; }},
    {"wrap 1", [] { emu::Window0().modes = 1; }},
    {"wrap 2, insert", [] { emu::Window0().modes = 2 | emu::mode::kInsert; }},
    {"no wrap", [] { emu::Window0().modes = 3; }},
    {"right to left", [] { emu::Window0().modes = emu::mode::kReversed; }},
    {"top to bottom", [] { emu::Window0().modes = emu::mode::kVertical; }},
    {"cursor locked", [] { emu::Window0().cursorLock = 1; }},
};

// Text, rows longer than the screen, controls, and ANSI and AVATAR
// sequences that move, colour, clear, scroll and change the window's modes
// (insert, wrap, direction, its size).
inline const std::string kTextRunPieces[] = {
    "The quick brown fox ", std::string(79, 'x'), std::string(81, '\xdb'), "\x1c\x1d\x1e\x1f", "\r\n",
    "\x1b[1;33m", "\x1b[30C", "\x1b[24;70H", "\x1b[6n", "\x16\x01\x1e", "\x1b[2J", "\t", "\b", "\r",
    "\n", std::string(1, '\0'), "\x16\x08\x05\x46", "\x16\x09", "\x16\x16\x01\x1f\x03\x0a\x0c\x3c",
    "\x16\x17\x01", std::string("\x16\x17\x00", 3), "\x16\x0f", "\x16\x22", "\x16\x23", "\x16\x24",
    "\x16\x1e", "\x16\x1f", "\x16\x29", "\x16\x28", "\x16\x2f[", "\x16\x2f]"};

// Video memory at B800 and the BIOS cursor.
inline std::string VideoAndCursor() {
  uint8_t column = 0, row = 0;
  pc::bios::CursorPos(column, row);
  return std::string(reinterpret_cast<const char*>(pc::FarPtr(0xB800, 0)), 80 * 25 * 2) + std::to_string(column) +
         "," + std::to_string(row);
}

}  // namespace tolvan::test
