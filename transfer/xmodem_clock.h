// The time of day as the XModem transfer reads it (DOS get time: hours,
// minutes, seconds, hundredths), and a wait that sleeps until an interrupt
// comes or a stretch of that clock has passed.
//
// Tests may replace the clock by one that starts at a chosen time of day and
// runs a number of times faster than the host's, so that the transfer's
// timeouts of 3, 10 and 30 seconds pass quickly with every rule unchanged.
#pragma once
#include <cstdint>

namespace tolvan {

struct XmodemTime {
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

XmodemTime XmodemTimeOfDay();
// hours x 3600 + minutes x 60 + seconds + hundredths / 100.
double XmodemSecondsOfDay();
// Seconds from start to now on the time of day, across midnight.
double XmodemElapsed(double start, double now);

// Sleeps until an interrupt has been taken (a received byte, a transmitter
// ready, a key, the timer tick) or until about clock_seconds have passed on
// this clock. True when an interrupt ended the wait.
bool XmodemHalt(double clock_seconds);

// Tests: the clock starts at start_seconds_of_day now and runs rate times
// as fast as the host's; XmodemUseRealClock goes back to DOS's time of day.
void XmodemUseTestClock(double start_seconds_of_day, double rate);
void XmodemUseRealClock();

}  // namespace tolvan
