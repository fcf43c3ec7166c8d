// The time of day as an XModem transfer reads it (DOS get time: hours,
// minutes, seconds, hundredths), and a wait that sleeps until an interrupt
// comes or a stretch of that clock has passed. The transfer and its port
// layer take the clock as a parameter: the programs pass DOS's, tests one
// on which a silent far end's timeouts pass at once.
#pragma once
#include <cstdint>

namespace tolvan {

struct XmodemTime {
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

class XmodemClock {
 public:
  virtual ~XmodemClock() = default;
  virtual XmodemTime TimeOfDay() = 0;
  // Sleeps until an interrupt has been taken (a received byte, a
  // transmitter ready, a key, the timer tick) or until about clock_seconds
  // have passed on this clock. True when an interrupt ended the wait.
  virtual bool Halt(double clock_seconds) = 0;

  // hours x 3600 + minutes x 60 + seconds + hundredths / 100.
  double SecondsOfDay();
};

// DOS's time of day, and waits at the platform's halt point.
XmodemClock& XmodemDosClock();

// Seconds from start to now on the time of day, across midnight.
double XmodemElapsed(double start, double now);

}  // namespace tolvan
