// The machine's side of the CPU (internal to platform/).
#pragma once
#include <cstdint>

namespace pc::cpu_control {

// Vectors to the defaults (8: timer tick with 1Ch chain and EOI; 9..0Fh:
// EOI only; everything else an empty handler), IF set, timer restarted with
// the tick count taken from the wall clock's time since midnight.
void Reset();
// Interrupts taken, keys and mouse events so far (what wakes the idle point).
uint64_t WakeCount();
// The machine time a device change belongs to (clock::NowNs nanoseconds):
// while the timer tick's handler runs (IRQ 0 with its 1Ch chain), the time
// that tick was due, tick number x 65536 / 1193182 s after boot, however
// late a window noticed it; otherwise now.
uint64_t MachineTimeNs();

}  // namespace pc::cpu_control
