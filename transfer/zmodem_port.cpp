// The ZModem port adapter.
#include "transfer/zmodem_port.h"

#include <algorithm>

#include "platform/cpu.h"
#include "platform/runtime.h"
#include "serial/com_driver.h"

namespace tolvan::zmodem {

// Returns what ComOpen reports. The driver settings made before it are not put back here when it
// returns false.
bool ZPortOpen(int port, uint32_t speed) {
  serial::ComIgnoreCarrier = false;
  serial::ComXonFlow = false;
  serial::ComCtsFlow = false;
  serial::ComDsrFlow = false;
  serial::ComBreakLength = 500;
  serial::ComInit(kZRingSize, kZRingSize, 0, 0, 0);
  return serial::ComOpen(static_cast<uint16_t>(port), static_cast<int32_t>(speed), 'N', 8, 1);
}

void ZPortRestore() { serial::ComArm(); }

bool SerialLink::Carrier() { return serial::ComCarrier(); }
bool SerialLink::CharReady() { return serial::ComCharReady(); }

// The return value has no room for "no byte", so callers check CharReady first; a 0 may also be
// real data.
uint8_t SerialLink::TakeByte() {
  uint16_t w = 0;
  serial::ComGetByteWait(0, w);
  return static_cast<uint8_t>(w);
}

std::span<const uint8_t> SerialLink::Received() { return serial::ComReceivedRun(); }
void SerialLink::Consume(size_t count) { serial::ComTakeReceived(count); }

// False only once the deadline has passed. True promises no byte, so the caller checks for input
// and calls again.
bool SerialLink::WaitInput(uint64_t deadline_us) {
  const uint64_t now = pc::MonotonicMicros();
  // Also keeps the unsigned subtraction below from wrapping.
  if (now >= deadline_us) return false;
  // One halt is capped at a second, which fits 32 bits: with 2,500,000 us left it asks for
  // 1,000,000.
  pc::HaltFor(static_cast<uint32_t>(std::min<uint64_t>(deadline_us - now, 1'000'000)));
  return true;
}

uint64_t SerialLink::NowMicros() { return pc::MonotonicMicros(); }
void SerialLink::Pause(uint32_t milliseconds) { pc::Delay(milliseconds); }
void SerialLink::SendRaw(uint8_t b) { serial::ComPutByte(b); }

void SerialLink::SendBytes(std::span<const uint8_t> bytes) {
  for (uint8_t b : bytes) serial::ComPutByte(b);
}
void SerialLink::PurgeOutput() { serial::ComPurgeOutput(); }
void SerialLink::SendBreak() { serial::ComSendBreak(); }
bool SerialLink::KeyWaiting() { return pc::rt::KeyPressed(); }

// Takes a waiting key whatever it is, so one other than Escape is lost to later readers.
bool SerialLink::EscapePressed() {
  if (!pc::rt::KeyPressed()) return false;
  const uint8_t c = pc::rt::ReadKey();
  // Left unread, the second code would pass for a key on the next call, and 27 for Escape.
  if (c == 0) {
    pc::rt::ReadKey();  // the scan code of an extended key
    return false;
  }
  return c == 27;
}

}  // namespace tolvan::zmodem
