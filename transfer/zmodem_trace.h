// "text.txt", the receive trace: created empty in the current directory at
// the start of every receive, one line per code the CRC-32 data reader takes
// from the escaped-byte reader, holding the code's high byte in decimal ("0"
// a data byte, "1" a subpacket end or a cancel, "255" an error, timeout or
// lost carrier).
//
// The trace is a by-product: when it cannot be created or written (a full
// disk fills it first, as it grows three bytes for every byte received),
// tracing stops and the transfer goes on, so that the download itself
// reports and keeps what it could write.
#pragma once
#include <cstdint>
#include <string>

#include "platform/dos.h"

namespace tolvan::zmodem {

inline constexpr const char* kTraceFileName = "text.txt";

class ZTrace {
 public:
  ZTrace() = default;
  ~ZTrace();
  ZTrace(const ZTrace&) = delete;
  ZTrace& operator=(const ZTrace&) = delete;

  void Create();
  void Code(int code) {
    if (!open_) return;
    const int high = (static_cast<uint16_t>(code) >> 8);
    if (high == 0) buffer_ += "0\r\n";
    else if (high == 1) buffer_ += "1\r\n";
    else buffer_ += std::to_string(high) + "\r\n";
    if (buffer_.size() >= kFlushBytes) Flush();
  }
  void Close();
  bool IsOpen() const { return open_; }

 private:
  static constexpr size_t kFlushBytes = 32 * 1024;
  void Flush();
  void Stop();

  pc::dos::Handle handle_ = 0;
  bool open_ = false;
  std::string buffer_;
};

}  // namespace tolvan::zmodem
