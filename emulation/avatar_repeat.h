// AVATAR character and pattern repeats.
#pragma once
#include <cstdint>

namespace tolvan::emu {

// args: the character and the count.
void CharRepeat(const uint8_t* args);
// The length byte of Ctrl-V Ctrl-Y; the pattern bytes and the count then go
// to AvtPattern (avatar_interpreter.h).
void StartPattern(uint8_t length);

}  // namespace tolvan::emu
