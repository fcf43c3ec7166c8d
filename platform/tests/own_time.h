// Time as the test itself lived it: the monotonic clock less the time this
// thread stood ready to run but waited for a CPU (the run-queue delay the
// kernel keeps in /proc/thread-self/schedstat). A busy host stretches wall
// time but not this, so a bound on how long a wait blocks can be checked
// without the host's load deciding the outcome. Where the kernel keeps no
// such figure it is plain monotonic time.
#pragma once
#include <time.h>

#include <cstdint>
#include <fstream>

namespace pctest {

inline uint64_t RunQueueDelayMicros() {
  std::ifstream stat("/proc/thread-self/schedstat");
  uint64_t on_cpu_ns = 0, waiting_ns = 0;
  if (!(stat >> on_cpu_ns >> waiting_ns)) return 0;
  return waiting_ns / 1000;
}

inline uint64_t MonotonicNowMicros() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1'000'000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

// The clock is read between two equal readings of the delay: a wait for the
// CPU that ended in between would count against a clock read before it.
inline uint64_t OwnMicros() {
  uint64_t delay = RunQueueDelayMicros();
  for (int tries = 0; tries < 100; ++tries) {
    uint64_t now = MonotonicNowMicros();
    uint64_t after = RunQueueDelayMicros();
    if (after == delay) return now - delay;
    delay = after;
  }
  return MonotonicNowMicros() - delay;
}

}  // namespace pctest
