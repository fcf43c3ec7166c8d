// The I/O port bus: mapping devices at the 1024 ISA addresses, and the
// register trace for tests.
#include "platform/ports.h"

#include "platform/ports_control.h"

namespace pc {
namespace {

PortTrace g_trace;

// The inline ways (a UART's registers, the PIC's EOI) hold while no trace is set.
void UpdateInlineWays() {
  for (uint32_t p = 0; p < 1024; ++p) {
    const detail::PortSlot& slot = detail::g_port_slots[p];
    // A nonzero entry packs the UART's register pointer with the port's offset from its base
    // (0x3FD on base 0x3F8 gives 5), so the pointer's low bits under the mask must be zero. Zero
    // means no inline way.
    detail::g_uart_ports[p] = !detail::g_port_traced && slot.uart
                                  ? reinterpret_cast<uintptr_t>(slot.uart) | ((p - slot.base) & detail::kUartOffsetMask)
                                  : 0;
  }
  // The EOI shortcut needs the registered PIC still mapped at its own command port. This is
  // recomputed only here, so g_inline_pic has to be set before the MapPorts call that should
  // enable it.
  detail::g_pic_eoi_inline = !detail::g_port_traced && detail::g_inline_pic &&
                             detail::g_port_slots[pic::kCommandPort].device == detail::g_inline_pic &&
                             detail::g_port_slots[pic::kCommandPort].base == pic::kCommandPort;
}

}  // namespace

namespace detail {
void TracePort(bool is_write, uint16_t port, uint8_t value) {
  if (g_trace) g_trace(is_write, port, value);
}

uint8_t BusIn(uint16_t port) {
  // Only the low ten address bits select a slot, so 0x7F8 reaches the same device as 0x3F8.
  const PortSlot& slot = g_port_slots[port & 0x3FF];
  return SlotIn(slot, port, static_cast<uint16_t>((port & 0x3FF) - slot.base));
}

void BusOut(uint16_t port, uint8_t value) {
  const PortSlot& slot = g_port_slots[port & 0x3FF];
  SlotOut(slot, port, static_cast<uint16_t>((port & 0x3FF) - slot.base), value);
}
}  // namespace detail

void MapPorts(uint16_t base, uint16_t count, PortDevice* device, detail::UartRegisters* uart) {
  // The 32-bit sum cannot wrap, and ports from 1024 up are ignored.
  for (uint32_t p = base; p < static_cast<uint32_t>(base) + count && p < 1024; ++p) {
    detail::g_port_slots[p] = detail::PortSlot{device, uart, base};
  }
  UpdateInlineWays();
}

void UnmapPorts(uint16_t base, uint16_t count) {
  for (uint32_t p = base; p < static_cast<uint32_t>(base) + count && p < 1024; ++p) {
    detail::g_port_slots[p] = detail::PortSlot{};
  }
  UpdateInlineWays();
}

void SetPortTrace(PortTrace trace) {
  g_trace = std::move(trace);
  // The flag must be updated before the inline ways are recomputed, as they depend on it.
  detail::g_port_traced = static_cast<bool>(g_trace);
  UpdateInlineWays();
}

namespace ports_control {
void Reset() {
  // Slots are emptied first; SetPortTrace then rebuilds the inline ways, dropping pointers to the
  // old devices.
  for (auto& slot : detail::g_port_slots) slot = detail::PortSlot{};
  SetPortTrace({});
}
}  // namespace ports_control

}  // namespace pc
