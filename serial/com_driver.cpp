// The serial driver's life cycle and line programming: rings, opening and
// arming the port, the BIOS and divisor steps of line setting, removal.
#include "serial/com_driver.h"

#include <algorithm>
#include <cctype>
#include <new>

#include "platform/bios.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "platform/runtime.h"
#include "platform/uart.h"
#include "serial/com_state.h"

namespace serial {

// Takes a COM port from closed to interrupt-driven and back, using UART registers, the PIC mask,
// BIOS interrupt 14h and the interrupt vector, with one shared state behind it all. ComInit sizes
// the rings, ComOpen probes the chip and installs the handler, and ComSetLine programs speed and
// format before ComArm lets interrupts through. ComRemove undoes the hardware side, while ComClose
// also gives up the rings. The settings here sit outside that state, so a machine reset restores
// them separately.
bool ComCtsFlow = false;
bool ComDsrFlow = false;
bool ComXonFlow = false;
bool ComIgnoreCarrier = false;
uint16_t ComBreakLength = 500;

namespace detail {

ComState g_state;

uint64_t Now() { return pc::MonotonicMicros(); }

// Halts at most once per call, for up to 1,000,000 microseconds, and returns false once the
// deadline has passed, so a caller can loop on it and test its own condition between halts.
bool HaltUntil(uint64_t deadline_us) {
  uint64_t now = Now();
  if (now >= deadline_us) return false;
  pc::HaltFor(static_cast<uint32_t>(std::min<uint64_t>(deadline_us - now, 1'000'000)));
  return true;
}

}  // namespace detail

using detail::State;
namespace reg = detail::reg;

namespace {

// The port handed back on any way out that does not pass ComClose.
void ReleasePortAtExit() { ComRemove(false); }

// A machine reset: the state before any ComInit (no rings, no port, default
// settings and tables; the vector and the exit procedure went with the old
// machine).
void ForgetDriver() {
  State() = detail::ComState{};
  ComCtsFlow = ComDsrFlow = ComXonFlow = ComIgnoreCarrier = false;
  ComBreakLength = 500;
}
// The comma expression registers the reset hook during static initialization; the bool exists only
// to give it a place to run.
const bool g_hooked = (pc::AtMachineReset(ForgetDriver), true);

void AllocateRing(detail::Ring& ring, int size) {
  try {
    ring.buffer.assign(static_cast<size_t>(size), 0);
  } catch (const std::bad_alloc&) {
    pc::rt::HeapError();
  }
  ring.read = ring.write = 0;
}

}  // namespace

// The unit is a fixed 1000 microseconds; nothing is measured.
void ComCalibrateDelay() { State().unit_micros = 1000; }

void ComInit(int16_t rx_size, int16_t tx_size, int16_t xoff_level, int16_t xoff_repeat_level, int16_t xon_level) {
  detail::ComState& s = State();
  // An open port is let go first, so its interrupt is masked before the rings are cleared.
  if (s.open) ComClose();
  s.rx.buffer.clear();
  s.tx.buffer.clear();
  s.open = false;
  s.xoff_sent = s.xoff_pending = s.tx_held = false;
  s.rx_count = 0;
  s.line_status = 0;
  s.tx_wait_units = 0;
  int r = rx_size > 0 ? rx_size : 4096;
  int t = tx_size > 0 ? tx_size : 1132;
  // A ring needs two bytes to hold one.
  r = std::max(r, 2);
  t = std::max(t, 2);
  // Default levels follow from the ring's usable size, dividing before multiplying. For 4096 bytes
  // last is 4095, giving XON at 1023, XOFF at 3069 and the repeat at 3681.
  int last = r - 1;
  s.xon_level = xon_level > 0 ? xon_level : static_cast<int16_t>(last / 4);
  s.xoff_level = xoff_level > 0 ? xoff_level : static_cast<int16_t>((last / 4) * 3);
  s.xoff_repeat_level = xoff_repeat_level > 0 ? xoff_repeat_level : static_cast<int16_t>((last / 10) * 9);
  AllocateRing(s.rx, r);
  AllocateRing(s.tx, t);
  // This overwrites addresses set by ComSetPortAddress, so custom ones must be set after ComInit.
  for (int i = 0; i < 4; ++i) s.ports[i] = kDefaultPortTable[i];
  ComCalibrateDelay();
}

bool ComOpen(uint16_t port, int32_t speed, char parity, int data_bits, int stop_bits) {
  detail::ComState& s = State();
  if (s.open) ComRemove(false);
  if (s.rx.buffer.empty()) ComInit(0, 0, 0, 0, 0);  // opened without ComInit: default rings
  // Out-of-range ports are clamped, not refused: 0 opens COM1 and 9 opens COM4.
  port = std::clamp<uint16_t>(port, 1, 4);
  s.port = port;
  s.base = s.ports[port - 1].base;
  s.irq = s.ports[port - 1].irq & 7;
  s.ier = s.base + reg::kIer;
  s.iir = s.base + reg::kIir;
  s.lsr = s.base + reg::kLsr;
  s.msr = s.base + reg::kMsr;
  // An 8250 uses only the low three bits of IIR, so a set upper bit means no such chip. The vector
  // is still untouched here, but port, base and irq already name the failed port.
  if (pc::inb(s.iir) & 0xF8) return false;  // nothing answers there
  // IRQ 0..7 arrive at vectors 8..15, so IRQ 4 uses vector 12.
  uint8_t vector = static_cast<uint8_t>(s.irq + 8);
  s.saved_vector = pc::GetVector(vector);
  pc::SetVector(vector, ComInterrupt);
  if (!s.exit_proc_added) {
    pc::AddExitProc(ReleasePortAtExit);
    s.exit_proc_added = true;
  }
  s.open = true;
  ComSetLine(port, speed, parity, data_bits, stop_bits);
  return true;
}

// Needs a prior ComOpen: port only selects the BIOS port, while the direct register writes go to
// the base stored there.
void ComSetLine(uint16_t port, int32_t speed, char parity, int data_bits, int stop_bits) {
  detail::ComState& s = State();
  speed = std::clamp<int32_t>(speed, static_cast<int32_t>(kLineCodeTable[0].speed),
                              static_cast<int32_t>(kLineCodeTable[11].speed));
  s.speed = static_cast<uint32_t>(speed);
  // A speed without its own table entry keeps the last entry's code.
  uint8_t code = kLineCodeTable[11].bios_code;
  for (const LineCode& entry : kLineCodeTable)
    if (entry.speed == s.speed) code = entry.bios_code;
  char p = static_cast<char>(std::toupper(static_cast<unsigned char>(parity)));
  // Parity sits in bits 3 and 4, stop bits in bit 2, data bits in bits 0 and 1. Even parity, 7
  // data bits and 2 stop bits add 0x18, 0x02 and 0x04, together 0x1E.
  if (p == 'E') code = static_cast<uint8_t>(code + 0x18);
  if (p == 'O') code = static_cast<uint8_t>(code + 0x08);
  int d = data_bits - 5;
  if (d < 0 || d > 3) d = 3;
  code |= static_cast<uint8_t>(d);
  if (stop_bits == 2) code |= 0x04;
  pc::Registers regs;
  regs.set_ah(0);
  regs.set_al(code);
  regs.dx = static_cast<uint16_t>(port - 1);
  pc::Intr(0x14, regs);

  uint16_t lcr = s.base + reg::kLcr;
  {
    // The handler reads offset 0 as RBR: not while it is the divisor latch.
    pc::InterruptGuard held;
    // Rates above 9600 go straight into the divisor latch: 57600 gives 2. The divisor is at most
    // 11 here, so the high byte is 0. Changing only bit 7 of LCR keeps the format the BIOS call
    // set.
    if (s.speed > 9600) {
      pc::outb(lcr, pc::inb(lcr) | 0x80);
      pc::outb(s.base + reg::kDivisorLow, static_cast<uint8_t>(115200 / s.speed));
      pc::outb(s.base + reg::kDivisorHigh, 0);
      pc::outb(lcr, pc::inb(lcr) & 0x7F);
    }
    // Mark and space parity have no BIOS code, so LCR is written whole: mark with 7 data bits and
    // 1 stop bit gives 0x2A.
    if (p == 'M' || p == 'S') {
      pc::inb(lcr);
      pc::outb(lcr, 0x80);
      pc::outb(lcr, static_cast<uint8_t>(((stop_bits - 1) << 2) | d | (p == 'M' ? 0x28 : 0x38)));
    }
  }
  ComArm();
}

// Ends with sti, so interrupts are on afterwards even if the caller had them off.
void ComArm() {
  detail::ComState& s = State();
  pc::cli();
  uint16_t lcr = s.base + reg::kLcr;
  // With DLAB clear, offsets 0 and 1 are RBR and IER again, as the accesses below need.
  pc::outb(lcr, pc::inb(lcr) & 0x7F);
  // Reading LSR and then RBR discards old error bits and a stale byte before interrupts are
  // enabled.
  pc::inb(s.lsr);
  pc::inb(s.base + reg::kData);
  pc::outb(detail::kPicMask, pc::inb(detail::kPicMask) & static_cast<uint8_t>(~(1u << s.irq)));
  uint16_t mcr = s.base + reg::kMcr;
  // Raises DTR, RTS and OUT2; without OUT2 the UART's interrupt never reaches the PIC.
  pc::outb(mcr, pc::inb(mcr) | 0x0B);
  s.rts_lowered = false;
  pc::outb(s.ier, 0x0F);
  pc::outb(detail::kPicCommand, detail::kEoi);
  pc::sti();
}

// Does nothing when the port is not open, so repeated calls are harmless. The rings keep their
// contents.
void ComRemove(bool drop_dtr) {
  detail::ComState& s = State();
  if (!s.open) return;
  pc::cli();
  // The IRQ is masked and the UART silenced before the old vector returns, so that handler gets no
  // interrupts from this port.
  pc::outb(detail::kPicMask, pc::inb(detail::kPicMask) | static_cast<uint8_t>(1u << s.irq));
  pc::outb(s.ier, 0);
  // The value 1 leaves DTR raised, but RTS and OUT2 drop either way.
  pc::outb(s.base + reg::kMcr, drop_dtr ? 0 : 1);
  pc::sti();
  s.open = false;
  s.xoff_sent = false;
  s.rts_lowered = false;
  pc::SetVector(static_cast<uint8_t>(s.irq + 8), s.saved_vector);
  if (s.exit_proc_added) {
    pc::RemoveExitProc(ReleasePortAtExit);
    s.exit_proc_added = false;
  }
}

void ComClose() {
  detail::ComState& s = State();
  if (s.open) ComRemove(false);
  // An empty receive ring is also what makes a later ComOpen run ComInit with defaults.
  s.rx.buffer.clear();
  s.rx.buffer.shrink_to_fit();
  s.tx.buffer.clear();
  s.tx.buffer.shrink_to_fit();
  s.rx.read = s.rx.write = s.tx.read = s.tx.write = 0;
  s.rx_count = 0;
}

// Takes effect at the next ComOpen, since an open port works from its stored base. -1 selects the
// default for that field alone.
void ComSetPortAddress(int16_t port, int16_t base, int16_t irq) {
  if (port < 1 || port > 4) return;
  size_t i = static_cast<size_t>(port - 1);
  uint16_t b = base == -1 ? kDefaultPortTable[i].base : static_cast<uint16_t>(base);
  uint16_t q = irq == -1 ? kDefaultPortTable[i].irq : static_cast<uint16_t>(irq);
  State().ports[i] = {b, q};
  // The BIOS port table is kept in step with the driver's own.
  pc::PokeW(pc::bda::kSegment, static_cast<uint16_t>(pc::bda::kComPorts + 2 * i), b);
}

bool ComBiosHasPort(uint16_t port) {
  if (port < 1 || port > 3) return false;
  return pc::PeekW(pc::bda::kSegment, static_cast<uint16_t>(pc::bda::kComPorts + 2 * (port - 1))) != 0;
}

// Bit 7 of MSR is carrier detect. The register is read even when carrier is ignored, and each read
// clears its delta bits.
bool ComCarrier() { return (pc::inb(State().msr) & 0x80) || ComIgnoreCarrier; }
bool ComNoCarrier() { return !ComCarrier(); }

void ComSendBreak() {
  uint16_t lcr = State().base + reg::kLcr;
  uint8_t kept = pc::inb(lcr);
  // Bit 6 of LCR holds the line in break, so 0x03 becomes 0x43 until the delay ends and the kept
  // value returns.
  pc::outb(lcr, static_cast<uint8_t>((kept & 0x7F) | 0x40));
  pc::Delay(uint32_t{ComBreakLength} * 10);
  pc::outb(lcr, kept);
}

void ComSetXonHook(XonHook hook) { State().xon_hook = hook; }

// Without an open port the size is dropped, not remembered for the next ComOpen.
void ComSetTerminalSize(int columns, int rows) {
  if (!State().open) return;
  if (pc::LineBackend* line = pc::LineAt(State().base)) line->SetTerminalSize(columns, rows);
}

bool ComLineTakesSecret() {
  if (!State().open) return false;
  pc::LineBackend* line = pc::LineAt(State().base);
  return line != nullptr && line->TakingSecret();
}

bool ComIsOpen() { return State().open; }
// Port, base and speed keep their last values after ComRemove; ComIsOpen tells whether they
// describe a live port.
uint16_t ComCurrentPort() { return State().port; }
uint16_t ComBaseAddress() { return State().base; }
uint32_t ComCurrentSpeed() { return State().speed; }
uint8_t ComLineStatus() { return State().line_status; }
int16_t ComReceiveCount() { return State().rx_count; }
uint32_t ComLostBytes() { return State().lost_bytes; }
ComTraffic ComLineTraffic() { return State().traffic; }

}  // namespace serial
