// The machine's side of the PIC (internal to platform/): its state, choosing
// the request to deliver, acknowledging it, and resetting the controller.
// The state is here so that the interrupt window's checks are inline.
#pragma once
#include <cstdint>

namespace pc::pic::control {

struct PicState {
  uint8_t irr = 0, imr = 0xB8, isr = 0;
  uint8_t vector_base = 8;
  bool read_isr = false;  // OCW3: next read of port 0x20 gives ISR instead of IRR
  int init_step = 0;      // 0 = operating; 2..4 = expecting ICW2..ICW4
  bool need_icw4 = false, single = false;
};
inline PicState g_pic;

void Reset();   // IMR = 0xB8 as DOS leaves it (timer, keyboard, cascade, floppy open)
void Install();  // maps ports 0x20..0x21

// The IRQ to deliver now, or -1: its line is up, it is unmasked, no IRQ of the
// same or higher priority is in service, and its handler is not running
// (bit set in running).
inline int NextDeliverable(uint8_t running) {
  const uint8_t req = g_pic.irr & static_cast<uint8_t>(~g_pic.imr) & static_cast<uint8_t>(~running);
  if (req == 0) return -1;
  const int irq = __builtin_ctz(req);
  if (g_pic.isr != 0 && __builtin_ctz(g_pic.isr) <= irq) return -1;
  return irq;
}
inline bool AnyDeliverable(uint8_t running) { return NextDeliverable(running) >= 0; }

// INTA: the request becomes in service. Returns the vector number; the
// caller recomputes the window's delivery state.
inline uint8_t Acknowledge(int irq) {
  g_pic.isr |= static_cast<uint8_t>(1u << irq);
  return static_cast<uint8_t>(g_pic.vector_base + irq);
}

}  // namespace pc::pic::control
