// Helpers for the line backend tests: a remote peer process (peers/line_peer.py)
// and a loop that services a backend as the machine would.
#pragma once
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "host/line_io.h"
#include "platform/line.h"

namespace host::testing {

inline std::string PeerScript() { return std::string(TOLVAN_SOURCE_DIR) + "/host/tests/peers/line_peer.py"; }

// A peer started with line_peer.py MODE; port is the one it listens on.
class Peer {
 public:
  explicit Peer(const std::string& mode, const std::string& arg = "") {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);  // dies with the test, whatever ends it
      dup2(fds[1], 1);
      close(fds[0]);
      close(fds[1]);
      std::string script = PeerScript();
      if (arg.empty())
        execlp("python3", "python3", script.c_str(), mode.c_str(), static_cast<char*>(nullptr));
      else
        execlp("python3", "python3", script.c_str(), mode.c_str(), arg.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    out_ = fds[0];
    std::string line = ReadLine(10000);
    if (line.rfind("PORT ", 0) == 0) port = static_cast<uint16_t>(std::stoi(line.substr(5)));
  }
  ~Peer() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  // One line of the peer's report ("" on timeout or end).
  std::string ReadLine(int timeout_ms) {
    std::string line;
    uint64_t end = LineClockMicros() + static_cast<uint64_t>(timeout_ms) * 1000;
    while (LineClockMicros() < end) {
      pollfd pfd{out_, POLLIN, 0};
      if (poll(&pfd, 1, 50) <= 0) continue;
      char c;
      if (read(out_, &c, 1) != 1) break;
      if (c == '\n') return line;
      line += c;
    }
    return line;
  }
  // Lines until one starts with prefix; that line ("" when none came).
  std::string WaitFor(const std::string& prefix, int timeout_ms, std::string* seen = nullptr) {
    uint64_t end = LineClockMicros() + static_cast<uint64_t>(timeout_ms) * 1000;
    while (LineClockMicros() < end) {
      std::string line = ReadLine(static_cast<int>((end - LineClockMicros()) / 1000 + 1));
      if (seen) *seen += line + "\n";
      if (line.rfind(prefix, 0) == 0) return line;
      if (line.empty()) break;
    }
    return "";
  }

  uint16_t port = 0;

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

// A port on 127.0.0.1 that refuses every call: bound for as long as this
// lives, so no other process can start listening there, and never listening.
class RefusingPort {
 public:
  RefusingPort() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&addr), size) == 0 &&
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &size) == 0)
      port = ntohs(addr.sin_port);
  }
  ~RefusingPort() {
    if (fd_ >= 0) close(fd_);
  }
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;

  uint16_t port = 0;

 private:
  int fd_ = -1;
};

// Services the backend, keeping what it received in received, until done()
// or timeout; true when done() held.
inline bool Pump(pc::LineBackend& line, std::string& received, const std::function<bool()>& done,
                 int timeout_ms = 5000) {
  uint64_t end = LineClockMicros() + static_cast<uint64_t>(timeout_ms) * 1000;
  for (;;) {
    uint8_t buffer[4096];
    while (size_t n = line.Receive(buffer, sizeof buffer)) received.append(reinterpret_cast<char*>(buffer), n);
    if (done()) return true;
    uint64_t now = LineClockMicros();
    if (now >= end) return false;
    uint64_t wake = std::min(end, now + 20'000);
    if (uint64_t d = line.NextDeadline(); d != 0 && d < wake) wake = std::max(d, now);
    pollfd pfd{line.PollFd(), line.PollEvents(), 0};
    int wait_ms = static_cast<int>((wake - now + 999) / 1000);
    if (pfd.fd >= 0)
      poll(&pfd, 1, wait_ms);
    else
      usleep(static_cast<useconds_t>(wait_ms) * 1000);
    line.Service(pfd.revents);
  }
}

// A clock for the virtual modem's own timers that runs with the line clock
// and is moved on at once by Pass, so a test waits out no guard time or ring.
struct SkippingClock {
  static uint64_t Now() { return LineClockMicros() + skipped; }
  static void Pass(uint64_t micros) { skipped += micros; }
  static inline uint64_t skipped = 0;
};

inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

inline void Send(pc::LineBackend& line, const std::string& text) {
  line.Transmit(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

}  // namespace host::testing
