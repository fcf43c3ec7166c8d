// The test line: a far end driven by a unit test.
#include "host/test_line.h"

#include "platform/cpu.h"

namespace host {

// Keeps both directions of a serial line in memory. Push fills a queue that Receive drains in
// order, and Transmit appends to a string that TakeSent hands over and empties. The far end's
// changes, to bytes or status inputs, each end in RequestWindowService, while the calls that come
// from the UART only record what they were given.
void TestLine::Push(std::string_view bytes) {
  to_uart_.insert(to_uart_.end(), bytes.begin(), bytes.end());
  pc::RequestWindowService();
}

void TestLine::Push(uint8_t byte) {
  to_uart_.push_back(byte);
  pc::RequestWindowService();
}

std::string TestLine::TakeSent() {
  std::string out;
  out.swap(sent_);
  return out;
}

void TestLine::SetCts(bool on) {
  lines_.cts = on;
  pc::RequestWindowService();
}
void TestLine::SetDsr(bool on) {
  lines_.dsr = on;
  pc::RequestWindowService();
}
void TestLine::SetDcd(bool on) {
  lines_.dcd = on;
  pc::RequestWindowService();
}
void TestLine::SetRi(bool on) {
  lines_.ri = on;
  pc::RequestWindowService();
}
void TestLine::SetLines(const pc::ModemLines& lines) {
  lines_ = lines;
  pc::RequestWindowService();
}

size_t TestLine::Receive(uint8_t* buffer, size_t max) {
  // Counted before the RTS test, so a call that is held back counts too; its bytes stay queued.
  ++receive_calls_;
  if (honour_rts_ && !rts_) return 0;
  size_t n = 0;
  while (n < max && !to_uart_.empty()) {
    buffer[n++] = to_uart_.front();
    to_uart_.pop_front();
  }
  return n;
}

void TestLine::Transmit(const uint8_t* data, size_t count) { sent_.append(reinterpret_cast<const char*>(data), count); }

void TestLine::SetControl(bool dtr, bool rts) {
  dtr_ = dtr;
  rts_ = rts;
}

void TestLine::SetBreak(bool on) {
  // Only off to on counts: on, on, off, on makes 2.
  if (on && !break_on_) ++breaks_;
  break_on_ = on;
}

}  // namespace host
