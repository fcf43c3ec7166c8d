// Timed devices as the machine drives them (internal to platform/): the
// windows and waits advance every registered device, poll its backend's
// descriptor and ask when it next has work.
#pragma once
#include <cstdint>

namespace pc::detail {

inline constexpr uint64_t kNever = UINT64_MAX;

class Device {
 public:
  virtual ~Device() = default;
  // Moves what is due by now (absolute clock::NowNs nanoseconds).
  virtual void Advance(uint64_t now_ns) = 0;
  // Earliest time at which Advance has work (kNever = none); the device
  // keeps it current and schedules it (ScheduleAt) when it comes earlier.
  uint64_t next_event_ns = kNever;
  // Now and then while the program is busy (about every millisecond) and
  // at every wait: re-read backend state, retry a receiver that found
  // nothing, hand over what was held back to go out together.
  virtual void Periodic(uint64_t now_ns) = 0;
  // The descriptor to poll and for what (-1 = none). For a blocking wait a
  // device may leave out readiness it would not act on yet.
  virtual int PollFd(short& events, bool blocking) const = 0;
  virtual void PollReady(short revents) = 0;
  // After the handler of this device's IRQ has returned.
  virtual void AfterHandler() {}
  virtual int Irq() const = 0;
};

void RegisterDevice(Device* device);
void UnregisterDevice(Device* device);

}  // namespace pc::detail
