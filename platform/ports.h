// The I/O port bus. inb/outb reach the device mapped at an address (ISA
// decodes ten bits, so 0x000..0x3FF); an unmapped read gives 0xFF, as an empty
// bus does. Every port access is also an interrupt window (see cpu.h).
#pragma once
#include <cstdint>
#include <functional>

#include "platform/window.h"

namespace pc {

class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual uint8_t In(uint16_t offset) = 0;
  virtual void Out(uint16_t offset, uint8_t value) = 0;
};

// Devices map a range of ports; offset = port - base.
void MapPorts(uint16_t base, uint16_t count, PortDevice* device);
void UnmapPorts(uint16_t base, uint16_t count);

// Register traffic for tests: called after every inb (with the value read)
// and every outb. Empty function = no tracing (the default).
using PortTrace = std::function<void(bool is_write, uint16_t port, uint8_t value)>;
void SetPortTrace(PortTrace trace);

namespace detail {
// The bus itself; inline so that a driver's register access costs a window
// and one call into the device.
struct PortSlot {
  PortDevice* device = nullptr;
  uint16_t base = 0;
};
inline PortSlot g_port_slots[1024];
inline bool g_port_traced = false;
void TracePort(bool is_write, uint16_t port, uint8_t value);
}  // namespace detail

inline uint8_t inb(uint16_t port) {
  detail::Window();
  const detail::PortSlot& slot = detail::g_port_slots[port & 0x3FF];
  const uint8_t value = slot.device ? slot.device->In(static_cast<uint16_t>((port & 0x3FF) - slot.base)) : 0xFF;
  if (detail::g_port_traced) detail::TracePort(false, port, value);
  return value;
}

inline void outb(uint16_t port, uint8_t value) {
  detail::Window();
  const detail::PortSlot& slot = detail::g_port_slots[port & 0x3FF];
  if (slot.device) slot.device->Out(static_cast<uint16_t>((port & 0x3FF) - slot.base), value);
  if (detail::g_port_traced) detail::TracePort(true, port, value);
}

}  // namespace pc
