// The I/O port bus. inb/outb reach the device mapped at an address (ISA
// decodes ten bits, so 0x000..0x3FF); an unmapped read gives 0xFF, as an empty
// bus does. Every port access is also an interrupt window (see cpu.h).
#pragma once
#include <cstdint>
#include <functional>

#include "platform/uart_registers.h"
#include "platform/window.h"

namespace pc {

class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual uint8_t In(uint16_t offset) = 0;
  virtual void Out(uint16_t offset, uint8_t value) = 0;
};

// Devices map a range of ports; offset = port - base. A UART gives its
// handler's registers too.
void MapPorts(uint16_t base, uint16_t count, PortDevice* device, detail::UartRegisters* uart = nullptr);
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
  UartRegisters* uart = nullptr;  // the device is a UART: its handler's registers inline
  UartRegisters* untraced = nullptr;  // uart while no trace is set (else the device's own way)
  uint16_t base = 0;
};
inline PortSlot g_port_slots[1024];
inline bool g_port_traced = false;
void TracePort(bool is_write, uint16_t port, uint8_t value);

inline uint8_t SlotIn(const PortSlot& slot, uint16_t port, uint16_t offset) {
  const uint8_t value = slot.device ? slot.device->In(offset) : 0xFF;
  if (g_port_traced) TracePort(false, port, value);
  return value;
}
inline void SlotOut(const PortSlot& slot, uint16_t port, uint16_t offset, uint8_t value) {
  if (slot.device) slot.device->Out(offset, value);
  if (g_port_traced) TracePort(true, port, value);
}
}  // namespace detail

[[gnu::always_inline]] inline uint8_t inb(uint16_t port) {
  detail::Window();
  const detail::PortSlot& slot = detail::g_port_slots[port & 0x3FF];
  const uint16_t offset = static_cast<uint16_t>((port & 0x3FF) - slot.base);
  if (slot.untraced) return slot.untraced->In(offset);
  return detail::SlotIn(slot, port, offset);
}

[[gnu::always_inline]] inline void outb(uint16_t port, uint8_t value) {
  detail::Window();
  const detail::PortSlot& slot = detail::g_port_slots[port & 0x3FF];
  const uint16_t offset = static_cast<uint16_t>((port & 0x3FF) - slot.base);
  if (slot.untraced) {
    slot.untraced->Out(offset, value);
    return;
  }
  detail::SlotOut(slot, port, offset, value);
}

}  // namespace pc
