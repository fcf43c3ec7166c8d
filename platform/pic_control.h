// The machine's side of the PIC (internal to platform/): choosing the request
// to deliver, acknowledging it, and resetting the controller.
#pragma once
#include <cstdint>

namespace pc::pic::control {

void Reset();   // IMR = 0xB8 as DOS leaves it (timer, keyboard, cascade, floppy open)
void Install();  // maps ports 0x20..0x21
// The IRQ to deliver now, or -1: its line is up, it is unmasked, no IRQ of the
// same or higher priority is in service, and its handler is not running
// (bit set in running).
int NextDeliverable(uint8_t running);
bool AnyDeliverable(uint8_t running);
// INTA: the request becomes in service. Returns the vector number.
uint8_t Acknowledge(int irq);

}  // namespace pc::pic::control
