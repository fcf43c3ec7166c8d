// The interrupt window's gate (internal to platform/). The fast path of every
// window is a few loads and one counter compare: nothing to deliver, no
// service requested, no signal, and the next timed event not yet due. All
// else goes to SlowWindow in cpu.cpp.
//
// With a sped-up line (line_speedup above 1) reading the counter costs more
// than the rest of a window, so a countdown lets some windows pass with one
// decrement: those in an interrupt handler, which takes no time on the
// machine's clock, and, while the program makes windows densely (under a
// microsecond apart on average), all but one in 16, so timed work is seen
// at most 15 such windows late, as if the program had made fewer windows. Whatever
// sets a flag ends the countdown, so the next window looks; a window that a
// flag sent to the slow path takes the time of the last reading. At
// line_speedup 1 the countdown stays at 1 and every window looks at the
// flags and reads the counter.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/clock.h"
#include "platform/pic_control.h"

namespace pc::detail {

// The flags live in one word, each change a whole-word store, so that the
// window's test of them is one load the last store can answer.
inline constexpr uint32_t kIrqReady = 1;  // IF set and the PIC has a deliverable request
inline constexpr uint32_t kService = 2;   // devices must re-read their backends
inline constexpr uint32_t kDue = 4;       // a device has work due now

struct Gate {
  bool if_flag = true;            // the CPU's interrupt flag
  uint8_t running = 0;            // IRQs whose handler is on the stack
  uint32_t flags = 0;             // kIrqReady | kService | kDue
  std::atomic<uint8_t> signal{0};  // set by the signal handler
  bool pace = false;              // sped up: windows may count down
  bool handler_time = false;      // sped up, in a handler: the clock stands still
  bool waiting = false;           // in a wait (Idle, HaltFor, Delay)
  // Windows until one looks at the flags and the counter (at most 1: the
  // next one does). Atomic only because the signal handler ends it too.
  std::atomic<uint32_t> countdown{1};
  uint64_t next_ticks = 0;        // clock::Ticks() value at which timed work is due
  uint64_t advanced_ns = 0;       // the time every device was last advanced to
};
inline Gate g_gate;

inline bool AnyFlag() { return (g_gate.flags | g_gate.signal.load(std::memory_order_relaxed)) != 0; }
inline bool IrqReady() { return g_gate.flags & kIrqReady; }
inline bool ServiceRequested() { return g_gate.flags & kService; }
inline bool Due() { return g_gate.flags & kDue; }
// The next window looks at the flags (call after setting one).
inline void LookNow() { g_gate.countdown.store(0, std::memory_order_relaxed); }
inline void RequestService() {
  g_gate.flags |= kService;
  LookNow();
}
inline void MarkDue() {
  g_gate.flags |= kDue;
  LookNow();
}
inline uint32_t Countdown() { return g_gate.countdown.load(std::memory_order_relaxed); }
// Lets windows - 1 windows pass before the next looks, unless a flag is up.
inline void CountDown(uint32_t windows) {
  g_gate.countdown.store(AnyFlag() ? 0 : windows, std::memory_order_relaxed);
}

// clock_read: the window read the counter (ticks, or 0 for a wait) and
// found timed work due; else a flag sent it here.
void SlowWindow(bool clock_read = true, uint64_t ticks = 0);
// After a reading, with pace set: how many windows pass before the next.
void PaceWindows(uint64_t ticks);

// The look of a window whose countdown ran out (cpu.cpp): the flags, then
// the counter. left is what the countdown held (0 or 1).
void WindowLook(uint32_t left);

// The countdown's step: true when this window passes with it; else left is
// what it held (0 or 1) and the window must look.
inline bool PassedByCountdown(uint32_t& left) {
  left = g_gate.countdown.load(std::memory_order_relaxed);
  if (left <= 1) return false;
  g_gate.countdown.store(left - 1, std::memory_order_relaxed);
  return true;
}

inline void Window() {
  uint32_t left;
  if (PassedByCountdown(left)) [[likely]] return;
  WindowLook(left);
}

// Now, as the devices take it: in a handler's time the clock reading the
// handler was entered with, else a fresh reading.
inline uint64_t DeviceNowNs() { return g_gate.handler_time ? clock::LastNs() : clock::NowNs(); }

// A device may move itself on to clock::LastNs() alone: everything else
// stands there already and has nothing due.
inline bool CanAdvanceAlone() {
  return clock::LastNs() == g_gate.advanced_ns && !(g_gate.flags & (kDue | kService));
}

// Sped-up lines: in a wait, work due within this of a handler's end is
// looked for at once.
inline constexpr uint64_t kImminentNs = 1000;

// Devices: something becomes due at ns (absolute clock::NowNs value).
void ScheduleAt(uint64_t ns);
class Device;
// A device that could advance alone (CanAdvanceAlone) before a fresh
// reading now_ns found its own work due, and does that work alone: true
// when nothing else is due by then; the machine then stands at now_ns as if
// every device had been advanced there. After the work (which calls on
// nothing else of the machine) the device calls Rescheduled.
bool AdvanceAloneTo(uint64_t now_ns, const Device* self);
void Rescheduled(const Device* self);
// The IRQ to deliver now, or -1.
inline int DeliverableIrq() { return g_gate.if_flag ? pic::control::NextDeliverable(g_gate.running) : -1; }
// The PIC's deliverable state changed (recomputes kIrqReady). Gives
// DeliverableIrq.
inline int IrqStateChanged() {
  const int irq = DeliverableIrq();
  if (irq >= 0) {
    g_gate.flags |= kIrqReady;
    LookNow();
  } else {
    g_gate.flags &= ~kIrqReady;
  }
  return irq;
}
// The request line alone: true when it changed, and the caller then
// recomputes the delivery state (IrqStateChanged).
inline bool SetIrqRequest(uint8_t bit, bool level) {
  pic::control::PicState& pic = pic::control::g_pic;
  const uint8_t irr = level ? static_cast<uint8_t>(pic.irr | bit) : static_cast<uint8_t>(pic.irr & ~bit);
  if (irr == pic.irr) return false;
  pic.irr = irr;
  return true;
}
// pic::SetLine, inline for the devices of platform/ (by the line's bit or number).
inline void SetIrqLineBit(uint8_t bit, bool level) {
  if (SetIrqRequest(bit, level)) IrqStateChanged();
}
inline void SetIrqLine(int irq, bool level) { SetIrqLineBit(static_cast<uint8_t>(1u << (irq & 7)), level); }
// The PIC's non-specific end of interrupt: the highest priority in service ends.
inline void PicEoi() {
  pic::control::PicState& pic = pic::control::g_pic;
  if (pic.isr) pic.isr &= static_cast<uint8_t>(pic.isr - 1);
  IrqStateChanged();
}
// Counts as a wake-up of the idle point (key, mouse event, interrupt).
void NoteWake();

}  // namespace pc::detail
