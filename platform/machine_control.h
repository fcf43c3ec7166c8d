// The machine's internal entry points (internal to platform/).
#pragma once
#include <cstdint>

namespace pc::machine_control {

// A window found the signal flag set: ends the program through the exit
// chain with 128 + signal (once; later signals during the exit are ignored).
void HandleSignal(uint8_t signal);

}  // namespace pc::machine_control
