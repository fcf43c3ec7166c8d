// The XModem clock on DOS's time of day.
#include "transfer/xmodem_clock.h"

#include <algorithm>

#include "platform/cpu.h"
#include "platform/dos.h"

namespace tolvan {
namespace {

// Turns DOS's time into seconds since midnight, so that a wait is the difference between two
// readings.
constexpr double kDay = 86400.0;

class DosClock : public XmodemClock {
 public:
  XmodemTime TimeOfDay() override {
    uint8_t h, m, s, hs;
    pc::dos::GetTime(h, m, s, hs);
    return {h, m, s, hs};
  }
  bool Halt(double clock_seconds) override {
    // In microseconds, at most one second: a 10 s request sleeps no longer than 1,000,000.
    return pc::HaltFor(static_cast<uint32_t>(std::clamp(clock_seconds * 1e6, 100.0, 1e6)));
  }
};

}  // namespace

double XmodemClock::SecondsOfDay() {
  const XmodemTime t = TimeOfDay();
  return t.hour * 3600.0 + t.minute * 60.0 + t.second + t.hundredths / 100.0;
}

XmodemClock& XmodemDosClock() {
  static DosClock clock;
  return clock;
}

double XmodemElapsed(double start, double now) {
  // From 86390 to 5, now becomes 86405 and the result is 15.
  if (now < start) now += kDay;
  return now - start;
}

}  // namespace tolvan
