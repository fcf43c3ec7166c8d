// The registers of an 8250 UART that a driver's interrupt handler touches
// for every byte (IIR, IER, RBR), where the port bus reaches them inline
// (internal to platform/). The UART model (uart.cpp) holds them as its base
// and does the rest in SlowIn and SlowOut.
#pragma once
#include <cstdint>

#include "platform/window.h"

namespace pc {

namespace uart {
inline constexpr uint16_t kRbrThr = 0, kIer = 1, kIir = 2, kLcr = 3, kMcr = 4, kLsr = 5, kMsr = 6,
                          kScratch = 7;
}  // namespace uart

namespace detail {

// The four interrupt causes, as their IER enable bits.
inline constexpr uint8_t kCauseData = 0x01, kCauseThre = 0x02, kCauseLine = 0x04, kCauseModem = 0x08;
inline constexpr uint8_t kLsrDataReady = 0x01, kLsrThre = 0x20;
inline constexpr uint8_t kMcrOut2 = 0x08, kLcrDlab = 0x80;

// COM1/COM3 and COM2/COM4 share an IRQ line: it is up while any UART on it
// wants service (a bit per UART).
inline uint8_t g_irq_sources[8];

struct alignas(8) UartRegisters {
  uint8_t rbr = 0, ier = 0, lcr = 0x03, mcr = 0, lsr = 0x60, msr = 0, scr = 0;
  // The causes pending (kCause... bits), kept with the registers they come
  // from: data ready and the error bits of LSR, THRE, the MSR deltas.
  uint8_t pending = 0;
  bool irq_level = false;
  bool rbr_offered = false;  // its interrupt was taken and the handler left it
  int irq = 4;
  uint8_t irq_bit = 0x10;  // 1 << irq
  uint8_t source_bit = 0;

  // This UART's IRQ handler is running.
  bool InHandler() const { return g_gate.running & irq_bit; }
  uint8_t Causes() const { return pending & ier; }
  void Pend(uint8_t cause, bool on) {
    pending = on ? static_cast<uint8_t>(pending | cause) : static_cast<uint8_t>(pending & ~cause);
  }
  // IIR for each set of causes: line status > received data > THRE > modem status.
  uint8_t Iir() const {
    static constexpr uint8_t kIirFor[16] = {0x01, 0x04, 0x02, 0x04, 0x06, 0x06, 0x06, 0x06,
                                            0x00, 0x04, 0x02, 0x04, 0x06, 0x06, 0x06, 0x06};
    return kIirFor[Causes()];
  }
  // The IRQ line follows the causes; the delivery state is recomputed.
  [[gnu::always_inline]] void UpdateIrq() {
    if (UpdateIrqLine()) IrqStateChanged();
  }
  // The line alone, for after the handler: the delivery recomputes the state
  // once every device's hook has run. True when the PIC's request changed.
  [[gnu::always_inline]] bool UpdateIrqLine() {
    const bool level = Causes() != 0 && (mcr & kMcrOut2);
    if (level == irq_level) return false;
    irq_level = level;
    uint8_t& sources = g_irq_sources[irq & 7];
    sources = level ? static_cast<uint8_t>(sources | source_bit) : static_cast<uint8_t>(sources & ~source_bit);
    return SetIrqRequest(irq_bit, sources != 0);
  }

  [[gnu::always_inline]] uint8_t In(uint16_t offset) {
    if (offset == uart::kIir) {
      const uint8_t value = Iir();
      if (value == 0x02) {  // reading IIR that reports THRE clears it
        Pend(kCauseThre, false);
        UpdateIrq();
      }
      return value;
    }
    if (!(lcr & kLcrDlab)) {
      if (offset == uart::kIer) return ier;
      // In the handler the receiver waits for its end to load the next byte.
      if (offset == uart::kRbrThr && InHandler()) {
        lsr &= static_cast<uint8_t>(~kLsrDataReady);
        Pend(kCauseData, false);
        rbr_offered = false;
        UpdateIrq();
        return rbr;
      }
    }
    return SlowIn(offset);
  }

  [[gnu::always_inline]] void Out(uint16_t offset, uint8_t value) {
    // THRE enabled or disabled (the received-data enable moves the receiver's timing).
    if (offset == uart::kIer && !(lcr & kLcrDlab) && !((ier ^ value) & 0x01)) {
      const uint8_t old = ier;
      ier = value & 0x0F;
      if (!(old & 0x02) && (value & 0x02) && (lsr & kLsrThre)) Pend(kCauseThre, true);
      UpdateIrq();
      return;
    }
    SlowOut(offset, value);
  }

  // uart.cpp: every other register access.
  uint8_t SlowIn(uint16_t offset);
  void SlowOut(uint16_t offset, uint8_t value);
};

}  // namespace detail
}  // namespace pc
