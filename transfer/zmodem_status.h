// What a ZModem session reports of itself while it runs: the seam between
// the engine (framing, receiver, sender) and whatever shows the transfer.
// The programs show it in the toolkit's status window (zmodem_window.h);
// a plain ZStatus shows nothing, which is what most tests want.
//
// Also the texts the reports are made of, so that every front end words
// them alike.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace tolvan::zmodem {

class ZStatus {
 public:
  virtual ~ZStatus() = default;

  // What the session is doing or why it stopped ("Sending EOF").
  virtual void Message(std::string_view /*text*/) {}
  // The last header type or read result (a frame type, kError, kTimeout,
  // kCarrierLost), as FrameName words it.
  virtual void Frame(int /*code*/) {}
  // The error count of the current file.
  virtual void Errors(uint32_t /*count*/) {}
  virtual void BlockCheck(bool /*crc32*/) {}
  // The file being sent or received, and its size.
  virtual void FileName(std::string_view /*name*/) {}
  virtual void FileSize(uint32_t /*size*/) {}
  // Bytes sent or received so far.
  virtual void Progress(uint32_t /*position*/) {}
};

// The name shown in "Last frame" for a header type or read result; codes
// outside -3..20 show as "Unknown  ".
std::string_view FrameName(int code);
// size x 10 / speed / 60 minutes with two decimals; "0.00" for no size or
// no speed.
std::string MinutesText(uint32_t bytes, uint32_t speed);
// Blocks of 1024 bytes, a last partial one counted.
uint32_t BlockCount(uint32_t bytes);
// A rate in characters per second, right-aligned in 4, with " cps".
std::string RateText(uint32_t rate);

}  // namespace tolvan::zmodem
