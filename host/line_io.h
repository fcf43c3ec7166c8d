// Small pieces shared by the line backends: a bounded byte queue (every
// buffer that holds bytes from outside has a fixed limit), an owning file
// descriptor, the clock the backends' deadlines are measured on, and
// "host:port" parsing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/unique_fd.h"

namespace host {

// Microseconds on the host's monotonic clock, the same clock as
// pc::MonotonicMicros(), so NextDeadline() values can be compared with it.
uint64_t LineClockMicros();

// A ring of bytes with a fixed capacity. Push takes what fits and reports
// how much; callers decide what a full queue means (stop reading, or drop).
class ByteQueue {
 public:
  explicit ByteQueue(size_t capacity) : buffer_(capacity) {}
  size_t size() const { return size_; }
  size_t space() const { return buffer_.size() - size_; }
  bool empty() const { return size_ == 0; }
  void clear() { head_ = size_ = 0; }

  size_t Push(const uint8_t* data, size_t count);
  bool PushByte(uint8_t b) { return Push(&b, 1) == 1; }
  size_t Pop(uint8_t* out, size_t max);
  // The longest contiguous run at the front (for write()), then Drop(n).
  std::pair<const uint8_t*, size_t> Front() const;
  void Drop(size_t count);

 private:
  std::vector<uint8_t> buffer_;
  size_t head_ = 0;
  size_t size_ = 0;
};

using UniqueFd = pc::UniqueFd;  // the one owning descriptor of the tree

bool SetNonBlocking(int fd);

struct HostPort {
  std::string host;
  uint16_t port = 0;
};
// "host:port", "host" (default_port), "[v6addr]:port". Empty optional when
// the host is empty or the port is not a number in 1..65535.
std::optional<HostPort> ParseHostPort(std::string_view text, uint16_t default_port);

// "[user@]host[:port]": user is empty when not given. A user name is 1..64
// printable characters without blanks, "@", ":" or "/".
struct UserHostPort {
  std::string user;
  HostPort address;
};
std::optional<UserHostPort> ParseUserHostPort(std::string_view text, uint16_t default_port);

// The name of the user running the program (the password database, else
// $USER / $LOGNAME, else "user").
std::string LocalUserName();

// Writes as much of the queue as the descriptor takes now. False when the
// descriptor has failed (anything but EAGAIN/EINTR). Sockets are written
// with MSG_NOSIGNAL, so a peer that went away is an error, not SIGPIPE.
enum class FdKind { kSocket, kFile };
bool FlushQueue(int fd, ByteQueue& queue, FdKind kind = FdKind::kSocket);

}  // namespace host
