// The 8259 master interrupt controller at ports 0x20 (command: EOI 0x20,
// OCW3 reads of IRR/ISR) and 0x21 (interrupt mask register). IRQ lines are
// level-sensitive here: a device holds its line up while it wants service,
// and the request is taken when the line is up, the IRQ is unmasked and no
// IRQ of the same or higher priority is in service. EOI clears the highest
// in-service bit. (A real PC latches edges; holding the level avoids the lost
// interrupt a handler can cause by acknowledging too early, and is otherwise
// the same for handlers that drain every cause before EOI.)
#pragma once
#include <cstdint>

namespace pc::pic {

inline constexpr uint16_t kCommandPort = 0x20;
inline constexpr uint16_t kMaskPort = 0x21;
inline constexpr uint8_t kEoi = 0x20;

void SetLine(int irq, bool level);  // devices: raise or lower their line
uint8_t Mask();                     // IMR
uint8_t Requests();                 // lines up (IRR)
uint8_t InService();                // ISR

}  // namespace pc::pic
