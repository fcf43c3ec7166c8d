// Where the speaker's sound goes on the host: host/ gives the machine a sink
// (the sound device, a WAV recording, the terminal bell, nothing) in
// MachineConfig. The speaker tells it every change of its tone with the
// machine time the change belongs to, so a sink can play a melody in its
// tempo however late the machine noticed the tick that started a note.
#pragma once
#include <time.h>

#include <cstdint>

namespace pc {

// The stamps' clock, CLOCK_MONOTONIC in nanoseconds, for a sink that keeps
// time on a thread of its own.
inline uint64_t SpeakerClockNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

class SpeakerSink {
 public:
  virtual ~SpeakerSink() = default;
  // From at_ns on (CLOCK_MONOTONIC nanoseconds) the speaker sounds a square
  // wave of hz (the timer's 1193182 / divisor, exact), or is still (0).
  // Stamps never decrease.
  virtual void Play(double hz, uint64_t at_ns) = 0;
  // The machine ends at at_ns: the sink plays or writes out what it holds.
  // Called once, on every way out (the exit chain has run).
  virtual void Finish(uint64_t /*at_ns*/) {}
};

}  // namespace pc
