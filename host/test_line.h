// A line backend for unit tests: the test plays the far end of the line. It
// pushes bytes for the UART to receive, reads what the UART transmitted, sets
// the modem status inputs and reads the control outputs, the line format and
// the break state the UART last gave. (A COM port configured "none" has no
// backend at all: a null pointer in MachineConfig::com, so no UART.)
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/cpu.h"
#include "platform/line.h"

namespace host {

class TestLine : public pc::LineBackend {
 public:
  // ---- Far end ----
  void Push(std::string_view bytes);  // the UART receives these, in order, at line speed
  void Push(uint8_t byte);
  size_t Pending() const { return to_uart_.size(); }  // not yet taken by the UART
  const std::string& Sent() const { return sent_; }   // everything the UART transmitted
  std::string TakeSent();                             // ... and forget it

  void SetCts(bool on);
  void SetDsr(bool on);
  void SetDcd(bool on);
  void SetRi(bool on);
  void SetLines(const pc::ModemLines& lines);

  bool Dtr() const { return dtr_; }
  bool Rts() const { return rts_; }
  // As a modem with RTS/CTS flow control, nothing reaches the UART while
  // RTS is low (the default); off, bytes flow whatever RTS says.
  void HonourRts(bool on) {
    honour_rts_ = on;
    pc::RequestWindowService();
  }
  const pc::LineFormat& Format() const { return format_; }
  bool BreakOn() const { return break_on_; }
  int Breaks() const { return breaks_; }          // times break was switched on
  int ReceiveCalls() const { return receive_calls_; }

  // ---- pc::LineBackend ----
  size_t Receive(uint8_t* buffer, size_t max) override;
  void Transmit(const uint8_t* data, size_t count) override;
  void SetControl(bool dtr, bool rts) override;
  pc::ModemLines Status() const override { return lines_; }
  void SetFormat(const pc::LineFormat& format) override { format_ = format; }
  void SetBreak(bool on) override;
  const char* Describe() const override { return "test line"; }

 private:
  std::deque<uint8_t> to_uart_;
  std::string sent_;
  pc::ModemLines lines_;
  pc::LineFormat format_;
  bool dtr_ = false, rts_ = false, break_on_ = false;
  bool honour_rts_ = true;
  int breaks_ = 0;
  int receive_calls_ = 0;
};

}  // namespace host
