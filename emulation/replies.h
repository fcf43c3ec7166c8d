// Replies to the remote system (cursor position reports, identification,
// AVATAR screen queries) through the reply hook, and the work bounds of a
// pattern repeat expansion that replies and pauses are charged against.
#pragma once
#include <cstdint>
#include <string_view>

namespace tolvan::emu {

void SendReply(std::string_view bytes);
// "AVT1, ..." (or "AVT0, ...") ended by a carriage return.
void SendIdentification();

// True while an AVATAR pattern repeat is being expanded.
bool InRepeatExpansion();
// Takes n units of the current expansion's work budget; false (and the
// budget spent) when it is used up. Always true outside an expansion.
bool ChargeRepeatWork(uint32_t n);
// The part of a pause the current expansion may still take.
uint16_t LimitRepeatPause(uint16_t tenths);

}  // namespace tolvan::emu
