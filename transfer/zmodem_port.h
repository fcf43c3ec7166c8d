// The ZModem port adapter over the session's serial driver. A transfer
// re-initialises the driver with 2048-byte rings at 8N1 with every flow
// control and the ignore-carrier flag off; those settings stay in force
// after the transfer, when ZPortRestore re-arms the port for the terminal.
#pragma once
#include <cstdint>

#include "transfer/zmodem_link.h"

namespace tolvan::zmodem {

inline constexpr int16_t kZRingSize = 2048;

bool ZPortOpen(int port, uint32_t speed);
void ZPortRestore();

// The serial port as a ZLink: waits block at the platform's halt point
// (returning as soon as a byte arrives), Escape comes from the keyboard.
class SerialLink : public ZLink {
 public:
  bool Carrier() override;
  bool CharReady() override;
  uint8_t TakeByte() override;
  std::span<const uint8_t> Received() override;
  void Consume(size_t count) override;
  bool WaitInput(uint64_t deadline_us) override;
  uint64_t NowMicros() override;
  void Pause(uint32_t milliseconds) override;
  void SendRaw(uint8_t b) override;
  void SendBytes(std::span<const uint8_t> bytes) override;
  void PurgeOutput() override;
  void SendBreak() override;
  bool KeyWaiting() override;
  bool EscapePressed() override;
};

}  // namespace tolvan::zmodem
