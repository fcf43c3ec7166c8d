// The I/O port bus. inb/outb reach the device mapped at an address (ISA
// decodes ten bits, so 0x000..0x3FF); an unmapped read gives 0xFF, as an empty
// bus does. Every port access is also an interrupt window (see cpu.h).
#pragma once
#include <cstdint>
#include <functional>

#include "platform/pic.h"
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
  uint16_t base = 0;
};
inline PortSlot g_port_slots[1024];
inline bool g_port_traced = false;
void TracePort(bool is_write, uint16_t port, uint8_t value);
// While no trace is set, a UART's ports as one word each: its registers'
// address with the register's offset in the low bits (0 = the device's own way).
inline uintptr_t g_uart_ports[1024];
inline constexpr uintptr_t kUartOffsetMask = 7;
static_assert(alignof(UartRegisters) > kUartOffsetMask);
inline UartRegisters* UartOf(uintptr_t word) { return reinterpret_cast<UartRegisters*>(word & ~kUartOffsetMask); }
inline uint16_t UartOffset(uintptr_t word) { return static_cast<uint16_t>(word & kUartOffsetMask); }
// The interrupt controller whose end-of-interrupt command (0x20 to port
// 0x20, what every handler ends with) the bus carries out inline, while it
// is mapped there and no trace is set.
inline PortDevice* g_inline_pic = nullptr;
inline bool g_pic_eoi_inline = false;

inline uint8_t SlotIn(const PortSlot& slot, uint16_t port, uint16_t offset) {
  const uint8_t value = slot.device ? slot.device->In(offset) : 0xFF;
  if (g_port_traced) TracePort(false, port, value);
  return value;
}
inline void SlotOut(const PortSlot& slot, uint16_t port, uint16_t offset, uint8_t value) {
  if (slot.device) slot.device->Out(offset, value);
  if (g_port_traced) TracePort(true, port, value);
}
[[gnu::noinline]] uint8_t BusIn(uint16_t port);
[[gnu::noinline]] void BusOut(uint16_t port, uint8_t value);
}  // namespace detail

[[gnu::always_inline]] inline uint8_t inb(uint16_t port) {
  detail::Window();
  const uintptr_t uart = detail::g_uart_ports[port & 0x3FF];
  if (uart) return detail::UartOf(uart)->In(detail::UartOffset(uart));
  return detail::BusIn(port);
}

[[gnu::always_inline]] inline void outb(uint16_t port, uint8_t value) {
  detail::Window();
  if (__builtin_constant_p(port) && __builtin_constant_p(value) && port == pic::kCommandPort && value == pic::kEoi &&
      detail::g_pic_eoi_inline) {
    detail::PicEoi();
    return;
  }
  const uintptr_t uart = detail::g_uart_ports[port & 0x3FF];
  if (uart) {
    detail::UartOf(uart)->Out(detail::UartOffset(uart), value);
    return;
  }
  detail::BusOut(port, value);
}

}  // namespace pc
