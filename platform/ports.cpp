// The I/O port bus: mapping devices at the 1024 ISA addresses, and the
// register trace for tests.
#include "platform/ports.h"

#include "platform/ports_control.h"

namespace pc {
namespace {

PortTrace g_trace;

}  // namespace

namespace detail {
void TracePort(bool is_write, uint16_t port, uint8_t value) {
  if (g_trace) g_trace(is_write, port, value);
}
}  // namespace detail

void MapPorts(uint16_t base, uint16_t count, PortDevice* device, detail::UartRegisters* uart) {
  for (uint32_t p = base; p < static_cast<uint32_t>(base) + count && p < 1024; ++p) {
    detail::g_port_slots[p] = detail::PortSlot{device, uart, detail::g_port_traced ? nullptr : uart, base};
  }
}

void UnmapPorts(uint16_t base, uint16_t count) {
  for (uint32_t p = base; p < static_cast<uint32_t>(base) + count && p < 1024; ++p) {
    detail::g_port_slots[p] = detail::PortSlot{};
  }
}

void SetPortTrace(PortTrace trace) {
  g_trace = std::move(trace);
  detail::g_port_traced = static_cast<bool>(g_trace);
  for (auto& slot : detail::g_port_slots) slot.untraced = detail::g_port_traced ? nullptr : slot.uart;
}

namespace ports_control {
void Reset() {
  for (auto& slot : detail::g_port_slots) slot = detail::PortSlot{};
  SetPortTrace({});
}
}  // namespace ports_control

}  // namespace pc
