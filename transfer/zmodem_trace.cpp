// The receive trace file.
#include "transfer/zmodem_trace.h"

#include <algorithm>

namespace tolvan::zmodem {

ZTrace::~ZTrace() { Close(); }

void ZTrace::Create() {
  Close();
  buffer_.clear();
  buffer_.reserve(kFlushBytes + 16);
  written_ = 0;
  full_ = false;
  open_ = pc::dos::Create(kTraceFileName, 0, handle_) == 0;
}

void ZTrace::Flush() {
  size_t at = 0;
  while (open_ && at < buffer_.size()) {
    const auto n = static_cast<uint16_t>(std::min<size_t>(buffer_.size() - at, 0xFFF0));
    uint16_t done = 0;
    if (pc::dos::Write(handle_, buffer_.data() + at, n, done) != 0 || done != n) Stop();
    written_ += done;
    at += n;
  }
  buffer_.clear();
}

void ZTrace::Stop() {
  pc::dos::Close(handle_);
  open_ = false;
}

void ZTrace::Close() {
  if (!open_) return;
  Flush();
  if (open_) Stop();
}

}  // namespace tolvan::zmodem
