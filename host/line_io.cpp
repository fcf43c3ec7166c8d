// Bounded byte queue, descriptor ownership, clock and address parsing for
// the line backends.
#include "host/line_io.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace host {

// Gives the line backends their shared groundwork: a monotonic clock, a ring buffer between them
// and their descriptors, and strict address parsing. Bytes enter the ring through Push and leave
// through Pop, or through Front and Drop, which FlushQueue pairs so that only bytes the kernel
// accepted are removed. ParseUserHostPort strips and checks the user, then leaves the rest to
// ParseHostPort.
uint64_t LineClockMicros() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

size_t ByteQueue::Push(const uint8_t* data, size_t count) {
  count = std::min(count, space());
  // Returning here also keeps a queue of capacity 0 away from the modulo below.
  if (count == 0) return 0;
  size_t tail = (head_ + size_) % buffer_.size();
  // The copy is split where the ring wraps. With capacity 8, head_ 6 and size_ 1, tail is 7:
  // pushing 3 bytes puts 1 at index 7 and 2 at the start.
  size_t first = std::min(count, buffer_.size() - tail);
  std::memcpy(buffer_.data() + tail, data, first);
  std::memcpy(buffer_.data(), data + first, count - first);
  size_ += count;
  return count;
}

size_t ByteQueue::Pop(uint8_t* out, size_t max) {
  size_t count = std::min(max, size_);
  if (count == 0) return 0;
  size_t first = std::min(count, buffer_.size() - head_);
  std::memcpy(out, buffer_.data() + head_, first);
  std::memcpy(out + first, buffer_.data(), count - first);
  Drop(count);
  return count;
}

// Shows only the run up to the end of the buffer; bytes that wrapped to the start appear after
// that run has been dropped. The pointer is into the ring, so a later Push may overwrite what was
// already dropped.
std::pair<const uint8_t*, size_t> ByteQueue::Front() const {
  return {buffer_.data() + head_, std::min(size_, buffer_.size() - head_)};
}

void ByteQueue::Drop(size_t count) {
  count = std::min(count, size_);
  size_ -= count;
  // An emptied queue starts again at index 0, so the next bytes lie in one run and Front can offer
  // them in a single write.
  head_ = size_ == 0 ? 0 : (head_ + count) % buffer_.size();
}

bool SetNonBlocking(int fd) {
  // The flags are read first so that setting O_NONBLOCK keeps the others.
  int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

std::optional<HostPort> ParseHostPort(std::string_view text, uint16_t default_port) {
  HostPort result;
  std::string_view port_text;
  if (!text.empty() && text.front() == '[') {
    size_t close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    result.host = std::string(text.substr(1, close - 1));
    std::string_view rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return std::nullopt;
      port_text = rest.substr(1);
      if (port_text.empty()) return std::nullopt;
    }
  } else {
    size_t colon = text.rfind(':');
    // More than one colon without brackets: a bare IPv6 address.
    if (colon != std::string_view::npos && text.find(':') == colon) {
      result.host = std::string(text.substr(0, colon));
      port_text = text.substr(colon + 1);
      if (port_text.empty()) return std::nullopt;
    } else {
      // The whole text is the host here, so "::1" gets the default port; an IPv6 address with a
      // port needs brackets, as in "[::1]:23".
      result.host = std::string(text);
    }
  }
  if (result.host.empty()) return std::nullopt;
  result.port = default_port;
  if (!port_text.empty()) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), value);
    // from_chars stops at the first non-digit, so the check on end is what refuses "23x".
    if (ec != std::errc() || end != port_text.data() + port_text.size() || value == 0 || value > 65535)
      return std::nullopt;
    result.port = static_cast<uint16_t>(value);
  }
  // Reached with 0 only when no port was given and the caller passed 0 as default, which is how a
  // caller demands a port.
  if (result.port == 0) return std::nullopt;
  return result;
}

std::optional<UserHostPort> ParseUserHostPort(std::string_view text, uint16_t default_port) {
  UserHostPort result;
  // Splits at the last "@". "a@b@host" gives the user "a@b", which the loop below then refuses.
  if (size_t at = text.rfind('@'); at != std::string_view::npos) {
    std::string_view user = text.substr(0, at);
    if (user.empty() || user.size() > 64) return std::nullopt;
    for (char c : user)
      if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7F || c == '@' || c == ':' ||
          c == '/')
        return std::nullopt;
    result.user = std::string(user);
    text.remove_prefix(at + 1);
  }
  auto address = ParseHostPort(text, default_port);
  if (!address) return std::nullopt;
  result.address = *address;
  return result;
}

std::string LocalUserName() {
  if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_name != nullptr && *pw->pw_name) return pw->pw_name;
  for (const char* name : {"USER", "LOGNAME"})
    if (const char* value = std::getenv(name); value != nullptr && *value) return value;
  return "user";
}

bool FlushQueue(int fd, ByteQueue& queue, FdKind kind) {
  while (!queue.empty()) {
    auto [data, count] = queue.Front();
    ssize_t n = kind == FdKind::kSocket ? ::send(fd, data, count, MSG_NOSIGNAL) : ::write(fd, data, count);
    if (n > 0) {
      queue.Drop(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // A full descriptor counts as success with bytes still queued, so true does not mean the queue
    // is empty. A write of 0 bytes is reported as failure rather than retried.
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
  return true;
}

}  // namespace host
