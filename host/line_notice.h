// What a line says when its call cannot be made or its far end ends it, as
// a modem would: one line of received text, so it shows in the terminal and
// the scroll-back file like a modem's result:
//
//   CR LF "NO CARRIER (tcp:bbs.example.org:23: connection refused)" CR LF
//
// One notice per connection attempt. It waits in the backend until the UART
// takes it (after whatever the far end sent before), also while DTR or RTS
// is low, as a modem's result waits until it is read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace host {

class LineNotice {
 public:
  // line_name as machine.cfg spells the line: "tcp:host:port", "exec:COMMAND".
  explicit LineNotice(std::string line_name) : line_name_(std::move(line_name)) {}

  // A connection attempt begins: its failure or end is said once more.
  void NewAttempt() { said_ = false; }
  // The attempt failed or the far end ended the call, for this reason
  // ("connection refused", "exit status 1"). Later reports of the same
  // attempt are not said.
  void Report(std::string_view reason);

  bool Pending() const { return !text_.empty(); }
  // Up to max bytes of what is still to be said.
  size_t Take(uint8_t* out, size_t max);

 private:
  std::string line_name_;
  std::string text_;
  bool said_ = false;
};

// The notice's text: CR LF "NO CARRIER (" line_name ": " reason ")" CR LF,
// with control characters shown as \xNN.
std::string NoCarrierText(std::string_view line_name, std::string_view reason);

// strerror(err) as a reason: "Connection refused" -> "connection refused".
std::string ErrnoReason(int err);

}  // namespace host
