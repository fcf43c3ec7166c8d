// The serial driver's process-wide state, shared by its operations and its
// interrupt handler. Only the driver's own files include this.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/cpu.h"
#include "platform/ports.h"
#include "serial/com_driver.h"

namespace serial::detail {

inline constexpr uint8_t kXon = 0x11, kXoff = 0x13;
inline constexpr uint16_t kPicCommand = 0x20, kPicMask = 0x21;
inline constexpr uint8_t kEoi = 0x20;

namespace reg {
inline constexpr uint16_t kData = 0, kIer = 1, kIir = 2, kLcr = 3, kMcr = 4, kLsr = 5, kMsr = 6;
inline constexpr uint16_t kDivisorLow = 0, kDivisorHigh = 1;  // while LCR bit 7 (DLAB) is set
}

// A ring of bytes shared by the program and the interrupt handler. One side
// advances write, the other read; a byte is stored before the index that
// publishes it moves. It holds at most size - 1 bytes.
struct Ring {
  std::vector<uint8_t> buffer;
  uint16_t write = 0;
  uint16_t read = 0;
  uint16_t Last() const { return static_cast<uint16_t>(buffer.size() - 1); }
  uint16_t Next(uint16_t index) const { return index == Last() ? 0 : static_cast<uint16_t>(index + 1); }
  bool Empty() const { return read == write; }
};

struct ComState {
  bool open = false;
  uint16_t port = 1;
  uint16_t base = 0x3F8;
  uint16_t irq = 4;
  uint16_t ier = 0, iir = 0, lsr = 0, msr = 0;

  Ring rx;
  Ring tx;
  int16_t rx_count = 0;

  int16_t xon_level = 0, xoff_level = 0, xoff_repeat_level = 0;
  bool xoff_sent = false;     // this side has stopped the far end
  bool xoff_pending = false;  // an XOFF goes out at the next THRE
  bool tx_held = false;       // the far end has sent XOFF
  bool rts_lowered = false;   // this side has lowered RTS to stop the far end
  // Received bytes dropped since the program started (a full ring, or bytes
  // after an overrun until the next read); ComInit keeps the count.
  uint32_t lost_bytes = 0;

  uint32_t speed = 0;
  pc::InterruptHandler saved_vector = nullptr;
  uint8_t line_status = 0;
  uint32_t unit_micros = 1000;  // the busy-wait unit
  uint16_t tx_wait_units = 0;   // 0 = 65536
  XonHook xon_hook = ComPutByte;  // what the terminal sets it to; a test may replace it
  PortAddress ports[4] = {kDefaultPortTable[0], kDefaultPortTable[1], kDefaultPortTable[2], kDefaultPortTable[3]};
  bool exit_proc_added = false;
  ComTraffic traffic;  // not reset by ComInit
};

extern ComState g_state;
inline ComState& State() { return g_state; }

// Sets THRE in IER so the UART interrupts as soon as its holding register is empty.
[[gnu::always_inline]] inline void KickTransmit();

// RTS (MCR bit 1) down or up again, for CTS/RTS flow control of the far end.
void SetRts(bool on);

// Waits up to units busy-wait units (0 = 65536) until ready() holds,
// taking interrupts meanwhile; returns ready().
template <typename Ready>
bool WaitUnits(uint16_t units, Ready ready);

uint64_t Now();
bool HaltUntil(uint64_t deadline_us);

[[gnu::always_inline]] inline void KickTransmit() {
  const uint16_t ier = State().ier;
  const uint8_t value = pc::inb(ier);
  if (!(value & 0x02)) pc::outb(ier, value | 0x02);
}

template <typename Ready>
bool WaitUnits(uint16_t units, Ready ready) {
  uint64_t count = units == 0 ? 65536 : units;
  uint64_t deadline = Now() + count * State().unit_micros;
  while (!ready()) {
    if (!HaltUntil(deadline)) return ready();
  }
  return true;
}

}  // namespace serial::detail
