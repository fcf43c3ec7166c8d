// The machine's side of the speaker (internal to platform/).
#pragma once
#include <cstdint>

namespace pc::speaker::control {

void Reset();    // silent, timer 2 divisor cleared
void Install();  // maps ports 0x42/0x43 and 0x61
// A short beep (keyboard buffer full, BEL on the teletype): the tone stops
// by itself after ms unless the program sounds its own tone meanwhile.
void Beep(unsigned hz, unsigned ms);
void Advance(uint64_t now_ns);
// When the beep ends (detail::kNever: no beep sounding).
inline uint64_t g_beep_end_ns = UINT64_MAX;
inline uint64_t NextEventNs() { return g_beep_end_ns; }

}  // namespace pc::speaker::control
