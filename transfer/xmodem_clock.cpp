// The XModem clock: DOS's time of day, or a faster one for tests.
#include "transfer/xmodem_clock.h"

#include <algorithm>
#include <cmath>

#include "platform/cpu.h"
#include "platform/dos.h"

namespace tolvan {
namespace {

constexpr double kDay = 86400.0;

struct TestClock {
  bool on = false;
  double start = 0, rate = 1;
  uint64_t start_us = 0;
};
TestClock g_test;

}  // namespace

XmodemTime XmodemTimeOfDay() {
  XmodemTime t;
  if (!g_test.on) {
    uint8_t h, m, s, hs;
    pc::dos::GetTime(h, m, s, hs);
    t = {h, m, s, hs};
    return t;
  }
  pc::InterruptWindow();
  const double elapsed = static_cast<double>(pc::MonotonicMicros() - g_test.start_us) / 1e6 * g_test.rate;
  const auto centis = static_cast<int64_t>(std::fmod(g_test.start + elapsed, kDay) * 100.0);
  t.hour = static_cast<int>(centis / 360000);
  t.minute = static_cast<int>(centis / 6000 % 60);
  t.second = static_cast<int>(centis / 100 % 60);
  t.hundredths = static_cast<int>(centis % 100);
  return t;
}

double XmodemSecondsOfDay() {
  const XmodemTime t = XmodemTimeOfDay();
  return t.hour * 3600.0 + t.minute * 60.0 + t.second + t.hundredths / 100.0;
}

double XmodemElapsed(double start, double now) {
  if (now < start) now += kDay;
  return now - start;
}

bool XmodemHalt(double clock_seconds) {
  const double rate = g_test.on ? g_test.rate : 1.0;
  const double micros = std::clamp(clock_seconds / rate * 1e6, 100.0, 1e6);
  return pc::HaltFor(static_cast<uint32_t>(micros));
}

void XmodemUseTestClock(double start_seconds_of_day, double rate) {
  g_test = {true, start_seconds_of_day, rate > 0 ? rate : 1.0, pc::MonotonicMicros()};
}

void XmodemUseRealClock() { g_test = {}; }

}  // namespace tolvan
