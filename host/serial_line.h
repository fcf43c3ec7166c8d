// The `serial:DEVICE` line: a real serial port through termios. The UART's
// divisor and line control become the port's speed, data bits, parity
// (mark and space through CMSPAR) and stop bits; DTR and RTS drive the
// modem-control outputs; CTS, DSR, DCD and RI are read from the port; the
// break bit is a real break. Devices without modem-control lines (ptys,
// some adapters) report CTS, DSR and DCD up, as a three-wire cable with the
// usual loop-backs would. While RTS is low the device is not read (and the
// port's RTS is low), so a far end that honours RTS waits.
#pragma once
#include <termios.h>

#include <memory>
#include <string>

#include "host/line_io.h"
#include "platform/line.h"

namespace host {

class SerialLine : public pc::LineBackend {
 public:
  static constexpr size_t kQueueBytes = 64 * 1024;

  // nullptr and a message when the device cannot be opened as a tty.
  static std::unique_ptr<SerialLine> Open(const std::string& device, std::string& error);

  size_t Receive(uint8_t* buffer, size_t max) override;
  void Transmit(const uint8_t* data, size_t count) override;
  void SetControl(bool dtr, bool rts) override;
  pc::ModemLines Status() const override;
  void SetFormat(const pc::LineFormat& format) override;
  void SetBreak(bool on) override;
  int PollFd() const override { return hung_up_ || PollEvents() == 0 ? -1 : fd_.get(); }
  short PollEvents() const override;
  void Service(short revents) override;
  uint64_t NextDeadline() const override { return hung_up_ ? retry_at_ : 0; }
  int DirectChildFd() const override { return fd_.get(); }
  const char* Describe() const override { return description_.c_str(); }

 private:
  SerialLine(UniqueFd fd, std::string device);
  void Fill();

  UniqueFd fd_;
  std::string description_;
  ByteQueue inbox_{kQueueBytes};
  ByteQueue outbox_{kQueueBytes};
  bool has_modem_lines_ = true;
  bool rts_ = false;
  // The device reports hang-up (a pty whose other side closed): it is not
  // polled, which would return at once for ever, but looked at again now
  // and then; meanwhile carrier is down.
  bool hung_up_ = false;
  uint64_t retry_at_ = 0;
  static constexpr uint64_t kHangUpRetryMicros = 250'000;
};

// The termios speed constant nearest to bps (115000 gives 115200).
unsigned NearestTermiosSpeed(uint32_t bps);
// Speed, data bits, parity (mark and space as CMSPAR) and stop bits into tio.
void FormatToTermios(const pc::LineFormat& format, termios& tio);

}  // namespace host
