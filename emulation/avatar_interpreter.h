// The AVATAR interpreter (level 0+ and level 1 commands on the current
// window), and the dispatcher every received byte of the ANSI and AVATAR
// terminal types goes through (byte_dispatcher.cpp): DLE quoting, the
// Ctrl-V prefix states while level 1 is off, and the current handler.
#pragma once
#include <cstdint>

#include "emulation/emu_state.h"

namespace tolvan::emu {

void FeedByte(uint8_t b);
// FeedByte with every state read from its byte table alone, without the
// short paths of EmuFeedByte and AnsiGround: for the test that keeps the
// two in step. (A pattern repeat inside still feeds through FeedByte.)
void FeedByteByTables(uint8_t b);

void AvtGround(uint8_t b);
void AvtCommand(uint8_t c);
void AvtArgs(uint8_t b);
void AvtPattern(uint8_t b);
void AvtEscape(uint8_t b);

}  // namespace tolvan::emu
