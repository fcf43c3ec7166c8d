// The far end of a line for tests and benchmarks: a program (lrzsz's sz
// or rz, run by /bin/sh -c) whose standard input and output are joined to
// the first TCP call made to a listener on 127.0.0.1. A relay in between
// keeps the buffers small (so the program cannot run far ahead of the
// line), may pace the bytes to a line rate, and may cut the call after the
// program has sent a given number of bytes (a transfer cut off mid-way).
#pragma once
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

extern char** environ;

namespace tolvan::ztest {

struct PeerOptions {
  double bytes_per_second = 0;  // 0: not paced
  size_t cut_after = 0;         // bytes from the program; 0: never cut
  int buffer_bytes = 4096;      // socket buffers between the program and the relay
};

inline std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class LinePeer {
 public:
  // command runs in folder dir; its standard error goes to log (if given).
  LinePeer(std::string command, std::string dir, PeerOptions options = {}, std::string log = "/dev/null")
      : command_(std::move(command)), dir_(std::move(dir)), options_(options), log_(std::move(log)) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(listener_, 1);
    socklen_t len = sizeof addr;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~LinePeer() {
    stop_ = true;
    shutdown(listener_, SHUT_RDWR);
    thread_.join();
    close(listener_);
  }
  LinePeer(const LinePeer&) = delete;
  LinePeer& operator=(const LinePeer&) = delete;

  uint16_t port() const { return port_; }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
  // Waits for the program to end (at most seconds); its exit code, 128 +
  // signal when killed, -1 when it did not run or end in time.
  int Wait(double seconds = 60) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done_ && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done_ ? exit_code_.load() : -1;
  }
  bool Done() const { return done_; }
  size_t FromProgram() const { return from_program_; }

 private:
  struct Direction {
    int from, to;
    bool to_line;  // program to line
    char buf[4096];
    size_t len = 0;
    bool eof = false;
    double tokens = 0;
  };

  void Serve() {
    pollfd p{listener_, POLLIN, 0};
    while (!stop_ && poll(&p, 1, 50) == 0) {}
    const int conn = stop_ ? -1 : accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (conn < 0) {
      done_ = true;
      return;
    }
    int sp[2];
    socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sp);
    for (int fd : {sp[0], sp[1], conn}) {
      setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &options_.buffer_bytes, sizeof options_.buffer_bytes);
      setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &options_.buffer_bytes, sizeof options_.buffer_bytes);
    }
    // A line carries each byte as it comes: no coalescing of small writes.
    const int one = 1;
    setsockopt(conn, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    pid_ = Spawn(sp[1]);
    close(sp[1]);
    Relay(conn, sp[0]);
    close(conn);
    close(sp[0]);
    if (pid_ > 0 && !reaped_ && waitpid(pid_, &status_, 0) == pid_) reaped_ = true;
    if (reaped_) exit_code_ = WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
    done_ = true;
  }

  pid_t Spawn(int fd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, 0);
    posix_spawn_file_actions_adddup2(&actions, fd, 1);
    posix_spawn_file_actions_addopen(&actions, 2, log_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    const std::string script = "cd " + ShellQuote(dir_) + " && exec " + command_;
    const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, "/bin/sh", &actions, &attr, const_cast<char**>(argv), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return pid;
  }

  // Moves bytes both ways until the program's output has ended and reached
  // the line (or the call is cut).
  void Relay(int conn, int prog) {
    fcntl(conn, F_SETFL, O_NONBLOCK);
    fcntl(prog, F_SETFL, O_NONBLOCK);
    Direction in{conn, prog, false}, out{prog, conn, true};
    const double rate = options_.bytes_per_second;
    auto last = std::chrono::steady_clock::now();
    bool told_program = false;
    while (!stop_) {
      const auto now = std::chrono::steady_clock::now();
      const double dt = std::chrono::duration<double>(now - last).count();
      last = now;
      for (Direction* d : {&in, &out}) {
        d->tokens = rate > 0 ? std::min(d->tokens + dt * rate, rate / 20 + 1) : 1e12;
        Move(*d);
      }
      if (options_.cut_after && from_program_ >= options_.cut_after) {
        if (pid_ > 0) kill(-pid_, SIGKILL);
        return;
      }
      if (out.eof && out.len == 0) {
        shutdown(conn, SHUT_WR);
        Linger(conn);
        return;
      }
      if (in.eof && in.len == 0 && !told_program) {
        shutdown(prog, SHUT_WR);
        told_program = true;
      }
      pollfd fds[2] = {{conn, 0, 0}, {prog, 0, 0}};
      for (Direction* d : {&in, &out}) {
        if (!d->eof && d->len < sizeof d->buf) fds[d->from == conn ? 0 : 1].events |= POLLIN;
        if (d->len > 0 && d->tokens >= 1) fds[d->to == conn ? 0 : 1].events |= POLLOUT;
      }
      poll(fds, 2, rate > 0 ? 2 : 50);
    }
  }

  // Reads and drops what the line still sends until it hangs up (at most
  // a second), so closing does not reset the call before it has read all.
  static void Linger(int conn) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    char sink[4096];
    while (std::chrono::steady_clock::now() < until) {
      pollfd p{conn, POLLIN, 0};
      if (poll(&p, 1, 20) > 0) {
        const ssize_t n = read(conn, sink, sizeof sink);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return;
      }
    }
  }

  // Reads what the source has (as far as the buffer goes, so the sockets
  // keep moving), writes what the pace allows.
  void Move(Direction& d) {
    if (!d.eof && d.len < sizeof d.buf) {
      const ssize_t n = read(d.from, d.buf + d.len, sizeof d.buf - d.len);
      if (n > 0) {
        d.len += static_cast<size_t>(n);
      } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        d.eof = true;
      }
    }
    if (d.len == 0 || d.tokens < 1) return;
    size_t give = std::min(d.len, static_cast<size_t>(d.tokens));
    if (d.to_line && options_.cut_after) give = std::min(give, options_.cut_after - from_program_);
    // Both ends are sockets: one that went away is an error here, not a
    // SIGPIPE that ends the whole test.
    const ssize_t n = send(d.to, d.buf, give, MSG_NOSIGNAL);
    if (n > 0) {
      if (d.to_line) from_program_ += static_cast<size_t>(n);
      d.tokens -= static_cast<double>(n);
      std::copy(d.buf + n, d.buf + d.len, d.buf);
      d.len -= static_cast<size_t>(n);
    } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      d.len = 0;
      d.eof = true;
    }
  }

  std::string command_, dir_;
  PeerOptions options_;
  std::string log_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false}, done_{false};
  std::atomic<int> exit_code_{-1};
  std::atomic<size_t> from_program_{0};
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = 0;
};

}  // namespace tolvan::ztest
