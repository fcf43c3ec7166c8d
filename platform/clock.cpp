// Counter-to-nanosecond mapping for the machine's time base.
#include "platform/clock.h"

#include <time.h>

#include <fstream>
#include <string>

namespace pc::clock {
namespace {

// Sets up and maintains the mapping that lets a CPU counter stand in for the kernel's monotonic
// clock. Calibrate decides once whether the counter is used, measures its rate and sets the first
// anchor, so it has to run before the mapping is relied on. Reanchor later moves the anchor to the
// present and refines the rate; without a usable counter, ticks simply are kernel nanoseconds and
// it does nothing.
struct ClockState {
  bool calibrated = false;
  uint64_t base_ticks = 0, base_ns = 0;  // long baseline to refine the factor
};
ClockState g;
Mapping& m = g_mapping;

bool CpuHasInvariantTsc() {
#ifdef TOLVAN_HAVE_TSC
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpuinfo, line)) {
    if (line.rfind("flags", 0) == 0) {
      // Both flags are needed: the counter must keep one rate and also run on in sleep states. The
      // first flags line decides.
      return line.find(" constant_tsc") != std::string::npos &&
             line.find(" nonstop_tsc") != std::string::npos;
    }
  }
#endif
  return false;
}

uint64_t RawTsc() {
#ifdef TOLVAN_HAVE_TSC
  return __rdtsc();
#else
  return KernelNs();
#endif
}

}  // namespace

uint64_t KernelNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

void Calibrate() {
  if (g.calibrated) return;
  g.calibrated = true;
  g_use_tsc = false;
  if (CpuHasInvariantTsc()) {
    uint64_t n0 = KernelNs(), t0 = RawTsc();
    uint64_t n1 = n0, t1 = t0;
    // A span this long makes the delay between the two clock reads small: 100 ns is 0.005 percent
    // of it.
    while (n1 - n0 < 2000000) {  // 2 ms
      n1 = KernelNs();
      t1 = RawTsc();
    }
    double factor = static_cast<double>(n1 - n0) / static_cast<double>(t1 - t0);
    // Only a plausible counter (0.1 .. 20 GHz) is trusted.
    if (t1 > t0 && factor > 0.05 && factor < 10.0) {
      g_use_tsc = true;
      m.ns_per_tick = factor;
      m.ticks_per_ns = 1.0 / factor;
      g.base_ticks = t0;
      g.base_ns = n0;
    }
  }
  m.anchor_ns = KernelNs();
  m.anchor_ticks = g_use_tsc ? RawTsc() : m.anchor_ns;
  g_last_ns = m.anchor_ns;
}

uint64_t TicksForNs(uint64_t ns) {
  const double ticks = g_use_tsc ? static_cast<double>(ns) * m.ticks_per_ns : static_cast<double>(ns);
  return ticks < 1 ? 1 : static_cast<uint64_t>(ticks);
}

void Reanchor() {
  if (!g_use_tsc) return;
  uint64_t t = RawTsc();
  uint64_t n = KernelNs();
  // Refine the factor over the long baseline (kernel clock slews are tiny).
  if (n - g.base_ns > 1000000000ull && t > g.base_ticks) {
    m.ns_per_tick = static_cast<double>(n - g.base_ns) / static_cast<double>(t - g.base_ticks);
    m.ticks_per_ns = 1.0 / m.ns_per_tick;
  }
  m.anchor_ticks = t;
  m.anchor_ns = n;
}

}  // namespace pc::clock
