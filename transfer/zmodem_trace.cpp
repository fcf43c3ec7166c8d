// The receive trace file.
#include "transfer/zmodem_trace.h"

#include <algorithm>

namespace tolvan::zmodem {

// Gathers trace lines in memory and writes them to the file in large pieces. Create starts an
// empty file, Code and DataCodes append to the buffer, Flush empties it to disk, and Close writes
// the rest before it gives up the handle. A failed create or write leaves open_ false, and
// appending then does nothing.
ZTrace::~ZTrace() { Close(); }

void ZTrace::Create() {
  Close();
  buffer_.clear();
  buffer_.reserve(kFlushBytes + 16);
  written_ = 0;
  full_ = false;
  open_ = pc::dos::Create(kTraceFileName, 0, handle_) == 0;
}

void ZTrace::DataCodes(size_t count) {
  if (!open_ || full_ || count == 0) return;
  // Cannot wrap below zero, because both appending methods keep written_ plus the buffer within
  // the limit. An empty trace has room for 1048576 / 3 = 349525 lines.
  const size_t fits = (kLimitBytes - written_ - buffer_.size()) / 3;
  const size_t n = std::min(count, fits);
  const size_t at = buffer_.size();
  buffer_.resize(at + 3 * n);
  for (char* p = buffer_.data() + at; p != buffer_.data() + buffer_.size(); p += 3) {
    p[0] = '0';
    p[1] = '\r';
    p[2] = '\n';
  }
  if (n < count) full_ = true;
  if (buffer_.size() >= kFlushBytes) Flush();
}

void ZTrace::Flush() {
  size_t at = 0;
  while (open_ && at < buffer_.size()) {
    const auto n = static_cast<uint16_t>(std::min<size_t>(buffer_.size() - at, 0xFFF0));
    uint16_t done = 0;
    // A short write counts as a failure too. Stop clears open_, which ends the loop, and the
    // unwritten rest is dropped.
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
  // A failed Flush has closed the handle already; this test avoids closing it twice.
  if (open_) Stop();
}

}  // namespace tolvan::zmodem
