// The I/O port bus: a table of the devices mapped at each of the 1024 ISA
// addresses; every access is an interrupt window first.
#include "platform/ports.h"

#include "platform/ports_control.h"
#include "platform/window.h"

namespace pc {
namespace {

struct Slot {
  PortDevice* device = nullptr;
  uint16_t base = 0;
};

struct BusState {
  Slot slots[1024];
  PortTrace trace;
};
BusState g;

}  // namespace

uint8_t inb(uint16_t port) {
  detail::Window();
  const Slot& slot = g.slots[port & 0x3FF];
  uint8_t value = slot.device ? slot.device->In(static_cast<uint16_t>((port & 0x3FF) - slot.base)) : 0xFF;
  if (g.trace) g.trace(false, port, value);
  return value;
}

void outb(uint16_t port, uint8_t value) {
  detail::Window();
  const Slot& slot = g.slots[port & 0x3FF];
  if (slot.device) slot.device->Out(static_cast<uint16_t>((port & 0x3FF) - slot.base), value);
  if (g.trace) g.trace(true, port, value);
}

void MapPorts(uint16_t base, uint16_t count, PortDevice* device) {
  for (uint32_t p = base; p < static_cast<uint32_t>(base) + count && p < 1024; ++p) {
    g.slots[p] = Slot{device, base};
  }
}

void UnmapPorts(uint16_t base, uint16_t count) {
  for (uint32_t p = base; p < static_cast<uint32_t>(base) + count && p < 1024; ++p) g.slots[p] = Slot{};
}

void SetPortTrace(PortTrace trace) { g.trace = std::move(trace); }

namespace ports_control {
void Reset() { g = BusState{}; }
}  // namespace ports_control

}  // namespace pc
