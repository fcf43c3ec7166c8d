// The XModem port layer: opening and closing the UART, its interrupt
// routine, the two rings, and the timed read on the time of day.
#include "transfer/xport.h"

#include "platform/cpu.h"
#include "platform/machine.h"
#include "platform/pic.h"
#include "platform/ports.h"

namespace tolvan {
namespace {

// kIerRx stays on while the port is open; kIerTx is on while there is something to send.
// XPortPutByte sets it and XPortInterrupt clears it once the transmit ring is empty.
constexpr uint8_t kIerRx = 0x01, kIerTx = 0x02;
constexpr uint8_t kLsrThre = 0x20;
constexpr uint8_t kMsrDcd = 0x80;
constexpr uint8_t kLcrBreak = 0x40, kLcrDlab = 0x80;

// Rings with indices running 1..size and wrapping to 1, and a count.
template <int N>
struct Ring {
  // Slot 0 is unused, as the indices start at 1; hence N + 1 bytes.
  uint8_t data[N + 1] = {};
  // write equals read both when the ring is empty and when it is full, so count is what tells the
  // two apart.
  int write = 1, read = 1, count = 0;
  void Clear() { write = read = 1, count = 0; }
  static int Next(int i) { return i == N ? 1 : i + 1; }
};

// The saved values hold the UART, vector and mask state to be restored by XPortClose. traffic is
// not cleared on opening, so it adds up over transfers until a machine reset.
struct XPortState {
  bool open = false;
  uint16_t base = 0, ier = 0, iir = 0, lcr = 0, mcr = 0, lsr = 0, msr = 0;
  int irq = 0;
  Ring<kXPortRxSize> rx;
  Ring<kXPortTxSize> tx;
  uint8_t saved_ier = 0, saved_mcr = 0, saved_mask = 0;
  pc::InterruptHandler saved_vector = nullptr;
  serial::ComTraffic traffic;
};
XPortState g_port;

// A machine reset: the state before any XPortOpen (the vector, mask and exit
// procedure went with the old machine).
void ForgetPort() { g_port = XPortState{}; }
const bool g_hooked = (pc::AtMachineReset(ForgetPort), true);

// For IRQ 4 the mask bit is 0x10 and the vector 12; for IRQ 3 they are 0x08 and 11.
uint8_t IrqBit() { return static_cast<uint8_t>(1u << g_port.irq); }
uint8_t Vector() { return static_cast<uint8_t>(g_port.irq + 8); }

}  // namespace

int XPortOpen(int port) {
  XPortState& s = g_port;
  // Tested before anything is saved: a second open would otherwise record this layer's own vector
  // and registers as the ones to restore.
  if (s.open) return 3;
  if (port < 1 || port > 4) return 1;
  s.base = kXPortTable[port - 1].base;
  s.irq = kXPortTable[port - 1].irq;
  s.ier = static_cast<uint16_t>(s.base + 1);
  s.iir = static_cast<uint16_t>(s.base + 2);
  s.lcr = static_cast<uint16_t>(s.base + 3);
  s.mcr = static_cast<uint16_t>(s.base + 4);
  s.lsr = static_cast<uint16_t>(s.base + 5);
  s.msr = static_cast<uint16_t>(s.base + 6);

  s.saved_ier = pc::inb(s.ier);
  // A UART reads back the zero written to its interrupt enable register, while an empty address
  // usually reads 0xFF.
  pc::outb(s.ier, 0);
  if (pc::inb(s.ier) != 0) return 2;
  {
    // The PIC mask is shared by all IRQ lines, so its read and write must not be split by an
    // interrupt. This line stays masked until rings, vector and UART are ready.
    pc::InterruptGuard guard;
    s.saved_mask = pc::inb(pc::pic::kMaskPort);
    pc::outb(pc::pic::kMaskPort, s.saved_mask | IrqBit());
  }
  s.rx.Clear();
  s.tx.Clear();
  s.saved_vector = pc::GetVector(Vector());
  pc::SetVector(Vector(), XPortInterrupt);
  s.open = true;
  pc::AddExitProc(XPortClose);
  // 8 data bits, no parity, one stop bit. It also clears the divisor latch bit, so the write to
  // s.ier below reaches the interrupt enable register and not the divisor.
  pc::outb(s.lcr, 0x03);
  {
    pc::InterruptGuard guard;
    s.saved_mcr = pc::inb(s.mcr);
    // DTR keeps its state, so the modem sees no change there; RTS and OUT2 are set. On a PC, OUT2
    // connects the UART's interrupt output to the PIC, and without it no interrupt arrives. A
    // saved 0x01 becomes 0x0B.
    pc::outb(s.mcr, static_cast<uint8_t>((s.saved_mcr & 0x01) | 0x0A));
  }
  pc::outb(s.ier, kIerRx);
  {
    pc::InterruptGuard guard;
    pc::outb(pc::pic::kMaskPort, pc::inb(pc::pic::kMaskPort) & static_cast<uint8_t>(~IrqBit()));
  }
  return 0;
}

void XPortClose() {
  XPortState& s = g_port;
  if (!s.open) return;
  // Cleared first, so a repeated call returns above without restoring twice.
  s.open = false;
  pc::RemoveExitProc(XPortClose);
  // Interrupts stay off to the end: the old IER and mask bit are back before the old vector is,
  // and an interrupt in between would reach the wrong routine.
  pc::InterruptGuard guard;
  pc::outb(s.mcr, s.saved_mcr);
  pc::outb(s.ier, s.saved_ier);
  const uint8_t mask = pc::inb(pc::pic::kMaskPort);
  // Only this IRQ's bit comes from the saved mask; the other lines keep their present state. For
  // IRQ 4, a mask of 0xB8 now and 0xA8 saved give 0xA8.
  pc::outb(pc::pic::kMaskPort, static_cast<uint8_t>((mask & ~IrqBit()) | (s.saved_mask & IrqBit())));
  pc::SetVector(Vector(), s.saved_vector);
}

bool XPortIsOpen() { return g_port.open; }

void XPortSetSpeed(uint32_t bps) {
  XPortState& s = g_port;
  if (!s.open) return;
  // The slowest speed whose divisor fits 16 bits: 2 gives 57600, while 1 would need 115200 and 0
  // would divide by zero.
  if (bps < 2) bps = 2;
  const uint32_t divisor = 115200 / bps;
  // Our handler must not take a byte while offset 0 is the divisor latch.
  pc::InterruptGuard held;
  const uint8_t lcr = pc::inb(s.lcr);
  pc::outb(s.lcr, lcr | kLcrDlab);
  pc::outb(s.base, static_cast<uint8_t>(divisor));
  // With the latch bit set, s.ier addresses the high divisor byte. Speed 9600 gives divisor 12,
  // written as 12 and 0.
  pc::outb(s.ier, static_cast<uint8_t>(divisor >> 8));
  pc::outb(s.lcr, lcr & static_cast<uint8_t>(~kLcrDlab));
}

void XPortSetFormat(int parity_index, int stop_bits) {
  XPortState& s = g_port;
  if (!s.open) return;
  static constexpr uint8_t kFormats[5] = {0x03, 0x1A, 0x0A, 0x3A, 0x2A};
  // An index outside 0 to 4 falls back to the first format.
  uint8_t value = kFormats[parity_index >= 0 && parity_index <= 4 ? parity_index : 0];
  if (stop_bits == 2) value |= 0x04;
  value |= pc::inb(s.lcr) & kLcrBreak;
  pc::outb(s.lcr, value);
}

bool XPortCarrier() { return g_port.open && (pc::inb(g_port.msr) & kMsrDcd); }

bool XPortRxEmpty() {
  pc::InterruptWindow();
  return !g_port.open || g_port.rx.count == 0;
}

bool XPortTxEmpty() {
  pc::InterruptWindow();
  return !g_port.open || g_port.tx.count == 0;
}

bool XPortTxHasRoom() {
  pc::InterruptWindow();
  return !g_port.open || g_port.tx.count < kXPortTxSize;
}

uint8_t XPortGetByte() {
  XPortState& s = g_port;
  // Testing before interrupts are held is enough: the interrupt routine adds to this ring and
  // never takes from it, so a byte seen here is still there below.
  if (XPortRxEmpty()) return 0;
  pc::InterruptGuard guard;
  const uint8_t b = s.rx.data[s.rx.read];
  s.rx.read = s.rx.Next(s.rx.read);
  --s.rx.count;
  return b;
}

void XPortPutByte(uint8_t byte) {
  XPortState& s = g_port;
  if (!s.open) return;
  while (!XPortTxHasRoom()) pc::HaltFor(1'000'000);
  // Room found by the loop cannot disappear, as the interrupt routine only takes from this ring.
  // The guard keeps index, count and IER changes from mixing with its own.
  pc::InterruptGuard guard;
  s.tx.data[s.tx.write] = byte;
  s.tx.write = s.tx.Next(s.tx.write);
  ++s.tx.count;
  // Enabled after the byte is stored. If the transmitter is idle this raises an interrupt at once,
  // which is how sending starts; the routine then finds the byte in the ring.
  pc::outb(s.ier, pc::inb(s.ier) | kIerTx);
}

bool XPortReadTimed(int seconds, uint8_t& byte, XmodemClock& clock) {
  if (!XPortRxEmpty()) {
    byte = XPortGetByte();
    return false;
  }
  const XmodemTime start = clock.TimeOfDay();
  int target = start.second + seconds;
  while (target > 59) target -= 60;
  for (;;) {
    // The time is taken before the ring is tested, so a byte that arrives right at the deadline is
    // still returned rather than reported as a timeout.
    const XmodemTime now = clock.TimeOfDay();
    // The seconds value has reached the target (or passed it, should a wait
    // have overslept the exact second).
    const bool timed_out = (now.second - start.second + 60) % 60 >= seconds;
    if (!XPortRxEmpty()) {
      byte = XPortGetByte();
      return false;
    }
    // A line without carrier brings nothing more (a hung-up serial line
    // says nothing of it).
    if (timed_out || !XPortCarrier()) return true;
    // Sleeps to the start of the target second: at 58.40 with target 1, whole is 3 and the halt
    // 2.6 seconds. Waking early does no harm, as the loop tests everything again.
    const int whole = (target - now.second + 60) % 60;
    clock.Halt(whole - now.hundredths / 100.0);
  }
}

void XPortInterrupt() {
  XPortState& s = g_port;
  for (;;) {
    // Causes are served until bit 0 of the IIR says none is pending. With an edge-triggered PIC,
    // leaving one pending would hold the line active, and no further edge would call the routine.
    const uint8_t iir = pc::inb(s.iir);
    if (iir & 0x01) break;
    switch (iir & 0x06) {
      case 0x04: {  // received data
        // The byte is read even when the ring is full, because the read is what clears the
        // request. Such a byte is counted in traffic but dropped.
        const uint8_t b = pc::inb(s.base);
        ++s.traffic.received;
        if (s.rx.count < kXPortRxSize) {
          s.rx.data[s.rx.write] = b;
          s.rx.write = s.rx.Next(s.rx.write);
          ++s.rx.count;
        }
        break;
      }
      case 0x02:  // transmit holding register empty
        if (s.tx.count <= 0) {
          // Nothing left to send, so the transmit interrupt is switched off until XPortPutByte
          // stores another byte.
          pc::outb(s.ier, pc::inb(s.ier) & static_cast<uint8_t>(~kIerTx));
        } else if (pc::inb(s.lsr) & kLsrThre) {
          pc::outb(s.base, s.tx.data[s.tx.read]);
          ++s.traffic.sent;
          s.tx.read = s.tx.Next(s.tx.read);
          --s.tx.count;
        }
        break;
      case 0x00:
        // The value is not needed; reading the modem status register clears the request, as the
        // line status read below does for its own.
        pc::inb(s.msr);
        break;
      default:
        pc::inb(s.lsr);
        break;
    }
  }
  // One end of interrupt for the whole loop, however many causes it served.
  pc::outb(pc::pic::kCommandPort, pc::pic::kEoi);
}

serial::ComTraffic XPortLineTraffic() { return g_port.traffic; }

}  // namespace tolvan
