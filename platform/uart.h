// 8250/16450 UART model, mapped on the port bus at a COM base address and
// wired to a LineBackend and an IRQ line of the PIC.
//
// Register semantics follow the chip: DLAB (LCR bit 7) switches offsets 0/1
// to the divisor latch; IER enables the four causes; IIR reports the highest
// pending cause (line status > received data > THRE > modem status) with
// bit 0 clear, and reading IIR while it reports THRE clears that cause, as
// does writing THR; reading RBR clears data ready; reading LSR clears its
// error bits (overrun, parity, framing, break); reading MSR clears the delta
// bits; MCR bit 3 (OUT2) gates the IRQ line; MCR bit 4 is loopback; offset 7
// is the scratch register.
//
// Timing: a byte takes (1 start + data + parity + stop bits) bit times at
// 115200 / divisor bits per second, divided by the machine's line speed-up.
// THRE returns one byte time after THR is written (a write that answers THRE
// within a byte time keeps the line's rhythm exactly); the byte reaches the
// backend then. Received bytes enter RBR one byte time apart; the first byte
// after the line was idle is there at once (no credit is saved up while the
// line is idle). Bytes are taken from the backend only when they are due.
// Bytes that became due while no window was made are delivered one by one at
// the next window, each with its own interrupt (no byte enters RBR while this
// UART's handler runs). A due byte overruns an unread RBR (LSR bit 1) when
// the handler was called and left it unread, or, with the receive interrupt
// not in use (polling), when RBR has been unread for a byte time; while
// interrupts are merely held off (cli, a higher IRQ in service) the byte
// waits in the backend.
//
// Reset state, as the power-on self test leaves the chip: 9600 bps 8N1, IER,
// MCR and scratch 0, THRE and TEMT set.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/line.h"
#include "platform/ports.h"
#include "platform/uart_registers.h"  // uart::kRbrThr ... the register offsets

namespace pc {

inline constexpr uint16_t kComBase[4] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
inline constexpr int kComIrq[4] = {4, 3, 4, 3};


class Uart;

// The UART installed for COM n (1..4), or nullptr when that port is "none".
Uart* ComUart(int port);
// The line behind the UART at this base address, or nullptr.
LineBackend* LineAt(uint16_t base);

class Uart : public PortDevice {
 public:
  Uart(uint16_t base, int irq, std::unique_ptr<LineBackend> backend);
  ~Uart() override;

  uint8_t In(uint16_t offset) override;
  void Out(uint16_t offset, uint8_t value) override;

  uint16_t Base() const { return base_; }
  int Irq() const { return irq_; }
  LineBackend* Backend() const { return backend_.get(); }
  uint16_t Divisor() const;
  uint8_t Lcr() const;
  uint8_t Mcr() const;

  // While a child program has the line (DOS EXEC with a COM line), the far
  // end sees RTS raised whatever MCR holds: the child, not the program's
  // receive ring, takes what arrives. MCR itself is unchanged.
  void LendToChild(bool lent);

  struct Impl;

 private:
  uint16_t base_;
  int irq_;
  std::unique_ptr<LineBackend> backend_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pc
