// "text.txt", the receive trace: created empty in the current directory at
// the start of every receive, one line per code the CRC-32 data reader takes
// from the escaped-byte reader, holding the code's high byte in decimal ("0"
// a data byte, "1" a subpacket end or a cancel, "255" an error, timeout or
// lost carrier).
//
// The trace is a by-product. It grows three bytes for every byte received,
// so it stops at kLimitBytes (whole lines; the codes after that are not
// written) and a large download cannot fill the disk with it. When it
// cannot be created or written, tracing stops and the transfer goes on, so
// that the download itself reports and keeps what it could write.
#pragma once
#include <cstddef>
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

  static constexpr size_t kLimitBytes = size_t{1} << 20;

  void Create();
  void Code(int code) {
    if (!open_ || full_) return;
    const int high = (static_cast<uint16_t>(code) >> 8);
    const size_t before = buffer_.size();
    if (high == 0) buffer_ += "0\r\n";
    else if (high == 1) buffer_ += "1\r\n";
    else buffer_ += std::to_string(high) + "\r\n";
    if (written_ + buffer_.size() > kLimitBytes) {
      buffer_.resize(before);
      full_ = true;
    }
    if (buffer_.size() >= kFlushBytes) Flush();
  }
  // A run of data-byte codes ("0") at once. DataRoom is how many may go in
  // one run: the buffer is written out after the last of them, where Code
  // would write it.
  size_t DataRoom() const { return open_ && !full_ ? (kFlushBytes - buffer_.size() + 2) / 3 : SIZE_MAX; }
  void DataCodes(size_t count);
  void Close();
  bool IsOpen() const { return open_; }

 private:
  static constexpr size_t kFlushBytes = 32 * 1024;
  void Flush();
  void Stop();

  pc::dos::Handle handle_ = 0;
  bool open_ = false;
  bool full_ = false;   // kLimitBytes reached
  size_t written_ = 0;  // bytes in the file
  std::string buffer_;
};

}  // namespace tolvan::zmodem
