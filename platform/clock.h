// The machine's time base (internal to platform/): CLOCK_MONOTONIC in
// nanoseconds, read through the CPU's time-stamp counter where it is
// invariant, so that the interrupt window's "is anything due" test costs one
// counter read and a compare. The counter is mapped to nanoseconds with a
// factor measured once per process and re-anchored to the kernel clock at
// every periodic pass, so it never drifts far and never runs backwards.
#pragma once
#include <cstdint>
#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#define TOLVAN_HAVE_TSC 1
#endif

namespace pc::clock {

void Calibrate();  // once per process; later calls do nothing

// CLOCK_MONOTONIC now, in nanoseconds, straight from the kernel.
uint64_t KernelNs();

inline bool g_use_tsc = false;  // set by Calibrate
inline uint64_t g_last_ns = 0;  // the latest NowNs() value

// The mapping from the counter to nanoseconds (Calibrate, Reanchor).
struct Mapping {
  uint64_t anchor_ticks = 0, anchor_ns = 0;
  double ns_per_tick = 1.0, ticks_per_ns = 1.0;
};
inline Mapping g_mapping;

// Raw counter (TSC, or kernel nanoseconds where no invariant TSC exists).
inline uint64_t Ticks() {
#ifdef TOLVAN_HAVE_TSC
  if (g_use_tsc) return __rdtsc();
#endif
  return KernelNs();
}
// NowNs() for a counter value just read with Ticks().
inline uint64_t NowNsAt(uint64_t ticks) {
  uint64_t ns = ticks;
  if (g_use_tsc) {
    const int64_t delta = static_cast<int64_t>(ticks - g_mapping.anchor_ticks);
    ns = g_mapping.anchor_ns +
         static_cast<uint64_t>(static_cast<int64_t>(static_cast<double>(delta) * g_mapping.ns_per_tick));
  }
  if (ns < g_last_ns) ns = g_last_ns;
  g_last_ns = ns;
  return ns;
}
// Monotonic nanoseconds derived from the counter (never decreases).
inline uint64_t NowNs() { return NowNsAt(Ticks()); }
// The value NowNs() gave last, without reading the clock.
inline uint64_t LastNs() { return g_last_ns; }
// Counter value at which NowNs() reaches ns (UINT64_MAX stays UINT64_MAX).
inline uint64_t TicksAt(uint64_t ns) {
  if (ns == UINT64_MAX) return UINT64_MAX;
  if (!g_use_tsc) return ns;
  if (ns <= g_mapping.anchor_ns) return g_mapping.anchor_ticks;
  const double ticks = static_cast<double>(ns - g_mapping.anchor_ns) * g_mapping.ticks_per_ns;
  if (ticks > 1.8e19) return UINT64_MAX;
  return g_mapping.anchor_ticks + static_cast<uint64_t>(ticks);
}
// Counter ticks in a span of ns nanoseconds (at least 1).
uint64_t TicksForNs(uint64_t ns);
// Re-reads the kernel clock as the new anchor of the mapping.
void Reanchor();

}  // namespace pc::clock
