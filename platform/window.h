// The interrupt window's gate (internal to platform/). The fast path of every
// window is a few loads and one counter compare: nothing to deliver, no
// service requested, no signal, and the next timed event not yet due. All
// else goes to SlowWindow in cpu.cpp.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/clock.h"

namespace pc::detail {

struct Gate {
  uint8_t irq_ready = 0;          // IF set and the PIC has a deliverable request
  uint8_t service = 0;            // devices must re-read their backends
  uint8_t due = 0;                // a device has work due now
  std::atomic<uint8_t> signal{0};  // set by the signal handler
  uint64_t next_ticks = 0;        // clock::Ticks() value at which timed work is due
};
inline Gate g_gate;

void SlowWindow();

inline void Window() {
  if ((g_gate.irq_ready | g_gate.service | g_gate.due | g_gate.signal.load(std::memory_order_relaxed)) != 0 ||
      clock::Ticks() >= g_gate.next_ticks) {
    SlowWindow();
  }
}

// Devices: something becomes due at ns (absolute clock::NowNs value).
void ScheduleAt(uint64_t ns);
// The PIC's deliverable state changed (recomputes irq_ready).
void IrqStateChanged();
// Counts as a wake-up of the idle point (key, mouse event, interrupt).
void NoteWake();

class Uart;
}  // namespace pc::detail
