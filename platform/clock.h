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
inline bool UsingTsc() { return g_use_tsc; }

// Raw counter (TSC, or kernel nanoseconds where no invariant TSC exists).
inline uint64_t Ticks() {
#ifdef TOLVAN_HAVE_TSC
  if (g_use_tsc) return __rdtsc();
#endif
  return KernelNs();
}
// Monotonic nanoseconds derived from the counter (never decreases).
uint64_t NowNs();
// The value NowNs() gave last, without reading the clock.
inline uint64_t LastNs() { return g_last_ns; }
// Counter value at which NowNs() reaches ns (UINT64_MAX stays UINT64_MAX).
uint64_t TicksAt(uint64_t ns);
// Counter ticks in a span of ns nanoseconds (at least 1).
uint64_t TicksForNs(uint64_t ns);
// Re-reads the kernel clock as the new anchor of the mapping.
void Reanchor();

}  // namespace pc::clock
