// The UART interrupt handler: drains every pending cause (received data,
// transmit holding register empty, line status, modem status) before it
// acknowledges the interrupt controller. Constant time per byte, no
// allocation.
#include "platform/cpu.h"
#include "platform/ports.h"
#include "serial/com_driver.h"
#include "serial/com_state.h"

namespace serial {

using detail::State;
namespace reg = detail::reg;

namespace {

constexpr uint8_t kMsrCts = 0x10, kMsrDsr = 0x20;

[[gnu::always_inline]] inline void DisableThre() {
  uint16_t ier = State().ier;
  pc::outb(ier, pc::inb(ier) & 0xFD);
}

// The flow control inputs say stop.
[[gnu::noinline]] bool LinesHold() {
  if (!ComDsrFlow && !ComCtsFlow) return false;
  uint8_t msr = pc::inb(State().msr);
  return (ComDsrFlow && !(msr & kMsrDsr)) || (ComCtsFlow && !(msr & kMsrCts));
}

[[gnu::always_inline]] inline void Received() {
  detail::ComState& s = State();
  detail::KickTransmit();
  uint8_t b = pc::inb(s.base + reg::kData);
  ++s.traffic.received;
  if (ComXonFlow) {
    if (b == detail::kXon) {
      s.tx_held = false;
      detail::KickTransmit();
      return;
    }
    if (b == detail::kXoff) {
      s.tx_held = true;
      return;
    }
  }
  // After an overrun or a full ring, bytes are dropped until the program's
  // next read. An empty ring has nothing to read: a reader that waits for a
  // byte to be ready would never make that read, so the drop ends there.
  if (s.line_status & 0x02) {
    if (!s.rx.Empty()) {
      ++s.lost_bytes;
      return;
    }
    s.line_status &= static_cast<uint8_t>(~0x02);
  }
  uint16_t next = s.rx.Next(s.rx.write);
  if (next == s.rx.read) {
    s.line_status |= 0x02;
    ++s.lost_bytes;
    return;
  }
  s.rx.buffer[s.rx.write] = b;
  s.rx.write = next;
  ++s.rx_count;
  // With CTS/RTS the far end is stopped by RTS at the XOFF level too.
  if (ComCtsFlow && !s.rts_lowered && s.rx_count >= s.xoff_level) detail::SetRts(false);
  if (ComXonFlow && s.rx_count >= s.xoff_level && (!s.xoff_sent || s.rx_count == s.xoff_repeat_level)) {
    s.xoff_pending = true;
    detail::KickTransmit();
  }
}

[[gnu::always_inline]] inline void TransmitterEmpty() {
  detail::ComState& s = State();
  if (s.xoff_pending) {
    if (LinesHold()) {
      DisableThre();
      return;
    }
    pc::outb(s.base + reg::kData, detail::kXoff);
    ++s.traffic.sent;
    s.xoff_pending = false;
    s.xoff_sent = true;
    return;
  }
  if (s.tx.Empty() || s.tx_held || LinesHold()) {
    DisableThre();
    return;
  }
  pc::outb(s.base + reg::kData, s.tx.buffer[s.tx.read]);
  ++s.traffic.sent;
  s.tx.read = s.tx.Next(s.tx.read);
}

}  // namespace

void ComInterrupt() {
  pc::sti();  // other devices are served while this one is
  detail::ComState& s = State();
  for (;;) {
    uint8_t iir = pc::inb(s.iir);
    if (iir & 0x01) break;
    switch (iir & 0x06) {
      case 0x04:
        if (s.rx.buffer.empty()) {
          pc::inb(s.base + reg::kData);  // closed while the UART still had a byte
          break;
        }
        Received();
        break;
      case 0x02:
        if (s.tx.buffer.empty()) {
          DisableThre();
          break;
        }
        TransmitterEmpty();
        break;
      case 0x06:
        s.line_status = pc::inb(s.lsr) & 0x1E;
        if (s.line_status & 0x02) ++s.lost_bytes;  // the UART lost the byte it overran
        break;
      case 0x00:
        pc::inb(s.msr);
        detail::KickTransmit();
        break;
    }
  }
  pc::outb(detail::kPicCommand, detail::kEoi);
}

}  // namespace serial
