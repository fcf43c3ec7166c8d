// XModem-1K throughput at an authentic 115200 bps (11,520 bytes a second):
// our sender to lrzsz's rx -c and lrzsz's sx -k to our receiver, each over
// a TCP line into COM1 and a relay that paces both directions to the
// line's rate; and, over the same relay in the same run, lrzsz's own sx -k
// to rx -c as the peer. Each figure is the file's size over the time from
// the start of the transfer to the acknowledged EOT.
// Each figure is the best of several runs (three, two with --short), for
// ours and the peer alike, so that a busy host's pauses count for neither.
//   --short  a 24 KB file instead of 200 KB (CI)
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "host/line_backends.h"
#include "platform/cpu.h"
#include "platform/machine.h"
#include "serial/com_driver.h"
#include "transfer/xmodem.h"
#include "transfer/xport.h"
#include "ui/toolkit.h"

namespace {

namespace fs = std::filesystem;

constexpr double kLineBytesPerSecond = 11520.0;
constexpr int kSocketBuffer = 4096;

double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void SmallBuffers(int fd) {
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSocketBuffer, sizeof kSocketBuffer);
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kSocketBuffer, sizeof kSocketBuffer);
}

// Moves bytes between two sockets, each direction at the line's rate: a
// byte is passed on one byte time after the one before it, or one byte
// time after it came when the direction was idle. Towards a side that paces
// what it takes itself (the emulated UART), bytes may go up to lead_b_to_a
// seconds early, so that two clocks pacing the same bytes do not add up
// their delays; the rate stays the line's.
class PacedRelay {
 public:
  PacedRelay(int a, int b, double lead_b_to_a = 0) : fd_{a, b} {
    dir_[1].lead = lead_b_to_a;
    for (int fd : fd_) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      SmallBuffers(fd);
    }
    thread_ = std::thread([this] { Run(); });
  }
  ~PacedRelay() {
    stop_ = true;
    thread_.join();
    for (int fd : fd_) close(fd);
  }

 private:
  struct Direction {
    std::deque<uint8_t> queue;
    double next_due = 0;  // when the byte at the front may go
    double lead = 0;
    bool open = true;
  };

  void Run() {
    const double byte_time = 1.0 / kLineBytesPerSecond;
    while (!stop_) {
      pollfd fds[2];
      double wake = Now() + 0.05;
      for (int i = 0; i < 2; ++i) {
        Direction& d = dir_[i];  // from fd_[i] to fd_[1 - i]
        fds[i] = {fd_[i], static_cast<short>(d.open && d.queue.size() < kSocketBuffer ? POLLIN : 0), 0};
        // A lone byte (an ACK) goes exactly when due; a stream eight at a
        // time, which keeps the rate and spares wake-ups.
        if (!d.queue.empty()) wake = std::min(wake, d.next_due - d.lead + (d.queue.size() >= 8 ? 7 * byte_time : 0));
      }
      const double wait = std::max(0.0, wake - Now());
      timespec ts{static_cast<time_t>(wait), static_cast<long>((wait - static_cast<time_t>(wait)) * 1e9)};
      ppoll(fds, 2, &ts, nullptr);
      const double now = Now();
      for (int i = 0; i < 2; ++i) {
        Direction& d = dir_[i];
        if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
          uint8_t buffer[kSocketBuffer];
          const ssize_t n = read(fd_[i], buffer, kSocketBuffer - d.queue.size());
          if (n > 0) {
            if (d.queue.empty()) d.next_due = std::max(d.next_due, now + byte_time);
            d.queue.insert(d.queue.end(), buffer, buffer + n);
          } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            d.open = false;
          }
        }
        size_t due = 0;
        while (due < d.queue.size() && d.next_due - d.lead + static_cast<double>(due) * byte_time <= now) ++due;
        if (due > 0) {
          uint8_t out[kSocketBuffer];
          std::copy(d.queue.begin(), d.queue.begin() + static_cast<long>(due), out);
          const ssize_t w = write(fd_[1 - i], out, due);
          if (w > 0) {
            d.queue.erase(d.queue.begin(), d.queue.begin() + w);
            d.next_due += static_cast<double>(w) * byte_time;
          }
        }
        if (!d.open && d.queue.empty()) shutdown(fd_[1 - i], SHUT_WR);
      }
    }
  }

  int fd_[2];
  Direction dir_[2];
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A program with its standard input and output on a socket.
pid_t Spawn(const std::string& command, int fd, const fs::path& folder) {
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fd, 0);
    dup2(fd, 1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    if (chdir(folder.c_str()) != 0) _exit(126);
    execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fd);
  return pid;
}

int Reap(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool SameUpToPadding(const std::string& got, const std::string& sent) {
  if (got.size() < sent.size() || got.compare(0, sent.size(), sent) != 0) return false;
  return got.find_first_not_of('\x1A', sent.size()) == std::string::npos;
}

// lrzsz's sx -k to rx -c through the relay: seconds until sx has its EOT
// acknowledged.
double LrzszPair(const fs::path& dir) {
  int a[2], b[2];
  socketpair(AF_UNIX, SOCK_STREAM, 0, a);
  socketpair(AF_UNIX, SOCK_STREAM, 0, b);
  SmallBuffers(a[0]);
  SmallBuffers(b[0]);
  fs::remove(dir / "remote" / "pair.bin");
  PacedRelay relay(a[1], b[1]);
  const pid_t sender = Spawn("sx -k data.bin", a[0], dir);
  usleep(200000);  // the sender is up and listening
  const double t0 = Now();
  const pid_t receiver = Spawn("rx -c pair.bin", b[0], dir / "remote");
  const int sent = Reap(sender);
  const double t = Now() - t0;
  const int received = Reap(receiver);
  if (sent != 0 || received != 0 || !SameUpToPadding(Read(dir / "remote" / "pair.bin"), Read(dir / "data.bin"))) {
    std::fprintf(stderr, "lrzsz sx -k to rx -c failed (%d, %d)\n", sent, received);
    return 0;
  }
  return t;
}

// Ours on COM1 over tcp through the relay to the lrzsz command: seconds of
// XmodemSend or XmodemReceive.
double Ours(const fs::path& dir, bool send, const std::string& command) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  listen(listener, 1);
  getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);

  pc::MachineConfig config;
  std::string error;
  config.com[0] = host::MakeLineBackend({"tcp", "127.0.0.1:" + std::to_string(ntohs(addr.sin_port))}, {}, error);
  config.drives[2] = dir;
  pc::ResetMachine(std::move(config));
  ui::ToolkitStartup();
  serial::ComInit(1024, 1024, 0, 0, 0);
  serial::ComOpen(1, 115000, 'N', 8, 1);  // divisor 1: 115200 bps
  const int call = accept(listener, nullptr, nullptr);
  close(listener);
  const int one = 1;
  setsockopt(call, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  int p[2];
  socketpair(AF_UNIX, SOCK_STREAM, 0, p);
  SmallBuffers(p[0]);
  fs::remove(dir / "remote" / "got.bin");
  fs::remove(dir / "GOT.BIN");
  double t = 0;
  int code = 0;
  {
    PacedRelay relay(call, p[1], 0.002);
    const pid_t peer = Spawn(command, p[0], dir / "remote");
    while (!serial::ComCarrier()) pc::HaltFor(10000);
    tolvan::XPortOpen(1);
    tolvan::XPortSetSpeed(115200);
    tolvan::XPortSetFormat(0, 1);
    pc::Delay(200);  // the peer is up and listening
    const double t0 = Now();
    const uint8_t result = send ? tolvan::XmodemSend("DATA.BIN", true, true, tolvan::XmodemDosClock())
                                : tolvan::XmodemReceive("GOT.BIN", true, true, tolvan::XmodemDosClock());
    t = Now() - t0;
    pc::Delay(200);
    tolvan::XPortClose();
    serial::ComClose();
    pc::ResetMachine();
    code = Reap(peer);
    if (result != tolvan::kXmodemComplete) {
      std::fprintf(stderr, "our %s ended with result %d\n", send ? "send" : "receive", result);
      return 0;
    }
  }
  const std::string got = Read(send ? dir / "remote" / "got.bin" : dir / "GOT.BIN");
  if (code != 0 || !SameUpToPadding(got, Read(dir / "data.bin"))) {
    std::fprintf(stderr, "our %s: the file did not arrive whole (peer exit %d)\n", send ? "send" : "receive", code);
    return 0;
  }
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  const bool short_run = argc > 1 && std::strcmp(argv[1], "--short") == 0;
  const size_t size = short_run ? 24 * 1024 : 200 * 1024;
  signal(SIGPIPE, SIG_IGN);
  if (std::system("command -v sx >/dev/null && command -v rx >/dev/null") != 0) {
    std::fprintf(stderr, "bench_xmodem: lrzsz (sx, rx) is not installed\n");
    return 1;
  }
  char pattern[] = "/tmp/tolvan-bench-xmodem-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const fs::path dir = pattern;
  fs::create_directory(dir / "remote");
  std::string data(size, '\0');
  uint32_t x = 12345;
  for (char& c : data) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 16);
  }
  std::ofstream(dir / "data.bin", std::ios::binary) << data;
  std::ofstream(dir / "remote" / "data.bin", std::ios::binary) << data;
  fs::current_path(dir);

  double ours_send = 1e9, ours_receive = 1e9, lrzsz = 1e9;
  for (int run = 0; run < (short_run ? 2 : 3); ++run) {
    auto best = [](double& b, double t) { b = t <= 0 ? -1 : b < 0 ? b : std::min(b, t); };
    best(ours_send, Ours(dir, true, "rx -c got.bin"));
    best(ours_receive, Ours(dir, false, "sx -k data.bin"));
    best(lrzsz, LrzszPair(dir));
  }
  fs::current_path("/");
  fs::remove_all(dir);
  if (ours_send <= 0 || ours_receive <= 0 || lrzsz <= 0) return 1;

  auto rate = [&](double seconds) { return static_cast<double>(size) / seconds; };
  auto share = [&](double seconds) { return 100.0 * rate(seconds) / kLineBytesPerSecond; };
  std::printf("file_size: %zu bytes\n", size);
  std::printf("line_limit: %.0f bytes/s\n", kLineBytesPerSecond);
  std::printf("xmodem1k_send: %.0f bytes/s\n", rate(ours_send));
  std::printf("xmodem1k_send_share: %.1f %%\n", share(ours_send));
  std::printf("xmodem1k_receive: %.0f bytes/s\n", rate(ours_receive));
  std::printf("xmodem1k_receive_share: %.1f %%\n", share(ours_receive));
  std::printf("lrzsz_sx_rx_1k: %.0f bytes/s\n", rate(lrzsz));
  std::printf("lrzsz_sx_rx_1k_share: %.1f %%\n", share(lrzsz));
  std::printf("xmodem1k_send_vs_lrzsz: %.3f x\n", lrzsz / ours_send);
  std::printf("xmodem1k_receive_vs_lrzsz: %.3f x\n", lrzsz / ours_receive);
  return 0;
}
