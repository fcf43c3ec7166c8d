// Serial line throughput and idle cost. A local server sends a stream over
// a tcp: line into COM1; the driver's reading loop (the terminal's 1024-byte
// rings, no flow control) checks every byte. Finds the largest line_speedup
// at which the stream arrives whole; then at that speed-up the loop and
// socat moving the same stream over the same kind of link (the peer) take
// turns for a few rounds, medians of each (bench_rounds.h). Last, the CPU
// used by a loop that waits on an idle line.
//   --short  a 1 MB stream, three rounds and a 2 s idle wait (CI)
//   --at N   one stream at line_speedup N and its rate only (for a profiler)
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_rounds.h"
#include "host/line_backends.h"
#include "platform/cpu.h"
#include "platform/machine.h"
#include "serial/com_driver.h"

namespace {

double CpuSeconds(int who) {
  rusage ru{};
  getrusage(who, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

double WallSeconds() { return static_cast<double>(pc::MonotonicMicros()) / 1e6; }

uint8_t PatternByte(size_t i) { return static_cast<uint8_t>((i * 2654435761u) >> 13); }

// Listens on 127.0.0.1; the first caller gets `bytes` bytes of the pattern
// (or nothing, holding the call open for hold_seconds).
class StreamServer {
 public:
  StreamServer(size_t bytes, double hold_seconds) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(listener_, 1);
    socklen_t len = sizeof addr;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    thread_ = std::thread([this, bytes, hold_seconds] {
      int c = accept(listener_, nullptr, nullptr);
      if (c < 0) return;
      std::vector<uint8_t> block(65536);
      size_t sent = 0;
      while (sent < bytes) {
        size_t n = std::min(block.size(), bytes - sent);
        for (size_t i = 0; i < n; ++i) block[i] = PatternByte(sent + i);
        ssize_t w = send(c, block.data(), n, MSG_NOSIGNAL);
        if (w <= 0) break;
        sent += static_cast<size_t>(w);
      }
      if (hold_seconds > 0) usleep(static_cast<useconds_t>(hold_seconds * 1e6));
      close(c);
    });
  }
  ~StreamServer() {
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    thread_.join();
  }
  uint16_t port = 0;

 private:
  int listener_ = -1;
  std::thread thread_;
};

void BootWithTcp(uint16_t port, unsigned speedup) {
  pc::MachineConfig config;
  std::string error;
  config.com[0] = host::MakeLineBackend({"tcp", "127.0.0.1:" + std::to_string(port)}, {}, error);
  config.line_speedup = speedup;
  pc::ResetMachine(std::move(config));
  serial::ComInit(1024, 1024, 0, 0, 0);
  serial::ComOpen(1, 115000, 'N', 8, 1);
}

struct StreamRun {
  bool whole = false;
  size_t received = 0;
  double seconds = 0, cpu = 0;
};

// The terminal's way of reading: one byte per pass, the idle point when a
// pass found nothing.
StreamRun ReadStream(size_t bytes, unsigned speedup, double give_up_seconds = 5.0) {
  StreamServer server(bytes, 0);
  BootWithTcp(server.port, speedup);
  StreamRun run;
  double wall0 = WallSeconds(), cpu0 = CpuSeconds(RUSAGE_THREAD);
  bool intact = true;
  double give_up = wall0 + give_up_seconds + static_cast<double>(bytes) / (11520.0 * speedup) * 2;
  double last_byte = wall0;
  while (run.received < bytes && intact) {
    uint8_t ch;
    if (serial::ComGetByte(ch)) {
      if (ch != PatternByte(run.received)) intact = false;
      ++run.received;
      continue;
    }
    double now = WallSeconds();
    if (now > give_up || (serial::ComNoCarrier() && now - last_byte > 0.2)) break;
    pc::Idle();
    if (serial::ComCharReady()) last_byte = WallSeconds();
  }
  run.seconds = WallSeconds() - wall0;
  run.cpu = CpuSeconds(RUSAGE_THREAD) - cpu0;
  run.whole = intact && run.received == bytes && !(serial::ComLineStatus() & 0x02);
  serial::ComClose();
  pc::ResetMachine();
  return run;
}

// socat taking the same stream from the same kind of socket into /dev/null.
StreamRun SocatStream(size_t bytes) {
  StreamRun run;
  if (system("command -v socat >/dev/null 2>&1") != 0) return run;
  StreamServer server(bytes, 0);
  double wall0 = WallSeconds(), cpu0 = CpuSeconds(RUSAGE_CHILDREN);
  std::string command = "socat -u TCP:127.0.0.1:" + std::to_string(server.port) + " - | wc -c";
  FILE* p = popen(command.c_str(), "r");
  if (!p) return run;
  unsigned long long count = 0;
  if (fscanf(p, "%llu", &count) != 1) count = 0;
  pclose(p);
  run.seconds = WallSeconds() - wall0;
  run.cpu = CpuSeconds(RUSAGE_CHILDREN) - cpu0;
  run.received = count;
  run.whole = count == bytes;
  return run;
}

double IdleCpuPercent(double seconds) {
  StreamServer server(0, seconds + 2);
  BootWithTcp(server.port, 1);
  uint64_t until = pc::MonotonicMicros() + 200'000;  // let the call come up
  while (pc::MonotonicMicros() < until) pc::Idle();
  double wall0 = WallSeconds(), cpu0 = CpuSeconds(RUSAGE_THREAD);
  while (WallSeconds() - wall0 < seconds) {
    uint8_t ch;
    if (!serial::ComGetByte(ch)) pc::Idle();
  }
  double percent = 100.0 * (CpuSeconds(RUSAGE_THREAD) - cpu0) / (WallSeconds() - wall0);
  serial::ComClose();
  pc::ResetMachine();
  return percent;
}

double Rate(const StreamRun& run, size_t bytes) {
  return run.whole && run.seconds > 0 ? static_cast<double>(bytes) / run.seconds : 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool short_run = argc > 1 && std::strcmp(argv[1], "--short") == 0;
  size_t bytes = short_run ? (1u << 20) : (10u << 20);
  double mb = static_cast<double>(bytes) / (1 << 20);

  if (argc > 2 && std::strcmp(argv[1], "--at") == 0) {
    const unsigned speedup = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
    const StreamRun run = ReadStream(bytes, speedup == 0 ? 1 : speedup, 600.0);
    std::printf("stream_rate_at_%u: %.0f bytes/s\n", speedup, Rate(run, bytes));
    return run.whole ? 0 : 1;
  }
  double idle_seconds = short_run ? 2.0 : 10.0;
  const int rounds = short_run ? 3 : 5;

  // A host that is busy with other work can stall this process for
  // milliseconds, which a sped-up line fills faster than any ring; so each
  // speed-up gets three tries, and one whole stream counts.
  unsigned best = 0;
  for (unsigned speedup = 16; speedup <= (1u << 20); speedup *= 4) {
    StreamRun run;
    for (int attempt = 0; attempt < 3 && !run.whole; ++attempt) run = ReadStream(bytes, speedup);
    if (!run.whole) break;
    best = speedup;
  }
  std::printf("stream_bytes: %zu bytes\n", bytes);
  std::printf("largest_lossless_line_speedup: %u x\n", best);

  std::vector<double> cpu_ms, socat_cpu_ms;
  const bench::Turns turns = bench::TakeTurns(
      rounds,
      [&] {
        if (best == 0) return 0.0;
        const StreamRun run = ReadStream(bytes, best);
        if (run.whole) cpu_ms.push_back(run.cpu * 1000 / mb);
        return Rate(run, bytes);
      },
      [&] {
        const StreamRun run = SocatStream(bytes);
        if (run.whole) socat_cpu_ms.push_back(run.cpu * 1000 / mb);
        return Rate(run, bytes);
      });
  std::printf("stream_rounds: %d rounds\n", rounds);
  std::printf("lossless_stream_rate: %.0f bytes/s\n", turns.OursMedian());
  std::printf("cpu_per_mb: %.2f ms\n", bench::Median(cpu_ms));
  std::printf("socat_stream_rate: %.0f bytes/s\n", turns.TheirsMedian());
  std::printf("socat_cpu_per_mb: %.2f ms\n", bench::Median(socat_cpu_ms));
  if (turns.Ratio() > 0) std::printf("stream_rate_vs_socat: %.3f x\n", turns.Ratio());

  std::printf("idle_wait_seconds: %.0f s\n", idle_seconds);
  std::printf("idle_line_cpu: %.3f %%\n", IdleCpuPercent(idle_seconds));
  return 0;
}
