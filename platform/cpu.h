// The CPU's side of interrupts: the 256-entry vector table, the IF flag, the
// interrupt windows at which pending hardware interrupts are taken, software
// interrupts into the BIOS and DOS, and the waits that block on the host.
//
// Delivery is cooperative and deterministic. Devices raise IRQ lines on the
// PIC (pic.h); at an interrupt window, while IF is set, the highest-priority
// pending unmasked IRQ that is not blocked by one in service is acknowledged
// and its vector (IRQ n -> vector n + 8) is called with IF cleared, as the CPU
// does; IF is set again when the handler returns (IRET). Windows are: every
// port access, every BIOS/DOS/runtime service, every wait below, and explicit
// InterruptWindow() calls. Plain memory access is not a window.
#pragma once
#include <cstdint>

namespace pc {

// A vector holds a plain function; a handler that chains saves the old one
// with GetVector and calls it with CallVector.
using InterruptHandler = void (*)();

void SetVector(uint8_t vector, InterruptHandler handler);
InterruptHandler GetVector(uint8_t vector);
// INT n for a hooked vector (1Ch chaining, calling an old handler). The call
// runs with IF cleared, as INT does, and IF is restored afterwards.
void CallVector(uint8_t vector);

void cli();
void sti();
bool InterruptsEnabled();

// Clears IF for its lifetime and restores the previous state.
class InterruptGuard {
 public:
  InterruptGuard();
  ~InterruptGuard();
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;

 private:
  bool was_enabled_;
};

// Takes pending interrupts (and lets devices and line backends move data).
// Costs well under 50 ns when nothing is pending.
void InterruptWindow();

// Makes the next window take its full path: the devices re-read their line
// backends (new bytes, modem status). For backends whose state changes
// outside the machine's own calls, such as a test line fed by a test.
void RequestWindowService();

// 8086 register file for software interrupts into the BIOS and DOS.
struct Registers {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, bp = 0;
  uint16_t ds = 0, es = 0;
  uint16_t flags = 0;  // bit 0 = carry (error), bit 6 = zero

  uint8_t ah() const { return static_cast<uint8_t>(ax >> 8); }
  uint8_t al() const { return static_cast<uint8_t>(ax); }
  uint8_t bh() const { return static_cast<uint8_t>(bx >> 8); }
  uint8_t bl() const { return static_cast<uint8_t>(bx); }
  uint8_t ch() const { return static_cast<uint8_t>(cx >> 8); }
  uint8_t cl() const { return static_cast<uint8_t>(cx); }
  uint8_t dh() const { return static_cast<uint8_t>(dx >> 8); }
  uint8_t dl() const { return static_cast<uint8_t>(dx); }
  void set_ah(uint8_t v) { ax = static_cast<uint16_t>((ax & 0x00FF) | (v << 8)); }
  void set_al(uint8_t v) { ax = static_cast<uint16_t>((ax & 0xFF00) | v); }
  void set_bh(uint8_t v) { bx = static_cast<uint16_t>((bx & 0x00FF) | (v << 8)); }
  void set_bl(uint8_t v) { bx = static_cast<uint16_t>((bx & 0xFF00) | v); }
  void set_ch(uint8_t v) { cx = static_cast<uint16_t>((cx & 0x00FF) | (v << 8)); }
  void set_cl(uint8_t v) { cx = static_cast<uint16_t>((cx & 0xFF00) | v); }
  void set_dh(uint8_t v) { dx = static_cast<uint16_t>((dx & 0x00FF) | (v << 8)); }
  void set_dl(uint8_t v) { dx = static_cast<uint16_t>((dx & 0xFF00) | v); }
  bool carry() const { return flags & 1; }
  bool zero() const { return flags & 0x40; }
};

// Software interrupt into the platform's BIOS and DOS services. Supported:
//   10h video (00 set mode, 01 cursor shape, 02 set cursor, 03 read cursor,
//       06/07 scroll, 08 read cell, 09 write cell, 0E teletype, 0F get mode,
//       1A display combination = VGA colour, FE shadow buffer = not present:
//       ES:DI returned unchanged)
//   11h equipment word, 12h base memory
//   14h serial (00 initialise the port DX from the BIOS table, 03 status)
//   15h 88h extended memory; DESQview calls (1000h, 101Ah, 1025h, 1019h) are
//       accepted and do nothing, as no DESQview is present
//   16h keyboard (00/10 read, 01/11 peek with ZF, 02 shift flags)
//   17h printer (02 status, 00 print a character)
//   1Ah 00 read tick count
//   21h 2Ah get date, 2Bh set date (AL=FF for an invalid date; the DESQview
//       probe AX=2B01h CX=4445h DX=5351h therefore answers "absent"),
//       2Ch get time, 30h version, 38h country
//   33h mouse (00 reset, 01 show, 02 hide, 03 status, 04 set position,
//       07/08 limits, 0A text cursor)
// Anything else returns with registers unchanged. The typed services in
// bios.h, dos.h and mouse.h are the usual way in; Intr is for code written
// against the interrupt interface.
void Intr(uint8_t number, Registers& regs);

// ---- Waits. All of them keep servicing devices and take interrupts. ----

// The idle point: blocks until an interrupt has been taken (a received byte,
// a key, a mouse event, a timer tick at the latest) and draws the screen.
// Loops that found nothing to do on a pass call this instead of spinning.
void Idle();

// Like the HLT instruction with a timeout: returns true as soon as an
// interrupt has been taken, false when the time ran out first.
bool HaltFor(uint32_t microseconds);

// Blocks for the given time (Crt Delay), taking interrupts meanwhile.
void Delay(uint32_t milliseconds);

// Host monotonic clock in microseconds (for busy-wait units and timeouts).
uint64_t MonotonicMicros();

}  // namespace pc
