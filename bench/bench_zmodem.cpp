// ZModem throughput. A 1 MB file of random bytes over a relay paced to an
// authentic 115200 bps (11,520 bytes/s, 4 KB socket buffers): lrzsz's sz to
// our receive, our send to lrzsz's rz, and lrzsz's own sz to rz over the
// same relay as the peer; each as a share of the line's limit. Then the
// highest line_speedup at which a 20 MB transfer still completes whole
// without a single retry, each way, over an unpaced relay; and at those
// speed-ups our receive, lrzsz's sz to rz and our send take turns for a few
// rounds, medians of each (bench_rounds.h). Our send's rate leaves out the
// pauses the protocol itself makes (send_fixed_pauses).
//   --short  a 32 KB file on the paced line, 2 MB and three rounds at the
//            speed-ups (CI)
//   --one receive|send [MB]  one unpaced transfer (default 20 MB) at the
//            highest speed-up and its rate, for a profiler
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_rounds.h"
#include "host/line_backends.h"
#include "platform/cpu.h"
#include "platform/machine.h"
#include "serial/com_driver.h"
#include "transfer/tests/line_peer.h"
#include "transfer/zmodem.h"
#include "ui/toolkit.h"

namespace {

namespace fs = std::filesystem;
using tolvan::ztest::LinePeer;
using tolvan::ztest::PeerOptions;
using Clock = std::chrono::steady_clock;

constexpr double kLineLimit = 11520.0;  // bytes/s at 115200 bps, 10 bits a byte
constexpr uint32_t kSpeed = 115000;     // the configuration's top speed: divisor 1
// Our send pauses 500 ms after the ZFILE header and its subpacket, the ZEOF
// and ZFIN headers, and "OO".
constexpr double kFixedPauses = 2.5;

double Since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

std::string RandomBytes(size_t n) {
  std::mt19937_64 gen(42);
  std::string s(n, '\0');
  for (size_t i = 0; i < n; i += 8) {
    const uint64_t v = gen();
    std::memcpy(&s[i], &v, std::min<size_t>(8, n - i));
  }
  return s;
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Run {
  bool whole = false;
  double seconds = 0;
  uint32_t retries = 0, errors = 0;
  bool clean() const { return whole && retries == 0 && errors == 0; }
};

// A work area: local/ is drive C: and the current folder, remote/ the far
// end's folder holding data.bin (for sz) or receiving it (rz).
struct Work {
  fs::path root, local, remote;
  explicit Work(const std::string& data) {
    char pattern[] = "/tmp/bench-zmodem-XXXXXX";
    root = mkdtemp(pattern);
    local = root / "local";
    remote = root / "remote";
    fs::create_directories(local);
    fs::create_directories(remote);
    std::ofstream(remote / "data.bin", std::ios::binary) << data;
    std::ofstream(local / "DATA.BIN", std::ios::binary) << data;
  }
  ~Work() {
    std::error_code ec;
    fs::current_path("/", ec);
    fs::remove_all(root, ec);
  }
};

bool Boot(const LinePeer& peer, const Work& w, unsigned speedup) {
  pc::MachineConfig config;
  std::string error;
  config.com[0] = host::MakeLineBackend({"tcp", peer.Address()}, {}, error);
  config.line_speedup = speedup;
  config.drives[2] = w.local;
  fs::current_path(w.local);
  pc::ResetMachine(std::move(config));
  ui::ToolkitStartup();
  serial::ComInit(1024, 1024, 0, 0, 0);
  if (!serial::ComOpen(1, kSpeed, 'N', 8, 1)) return false;
  const uint64_t until = pc::MonotonicMicros() + 5'000'000;
  while (!serial::ComCarrier() && pc::MonotonicMicros() < until) pc::Delay(5);
  return serial::ComCarrier();
}

void Shut(LinePeer& peer) {
  serial::ComRemove(true);
  pc::Delay(20);
  peer.Wait(30);
  serial::ComClose();
  pc::ResetMachine();
}

Run OurReceive(const std::string& data, unsigned speedup, PeerOptions options) {
  Work w(data);
  fs::remove(w.local / "DATA.BIN");
  LinePeer peer("sz -b data.bin", w.remote.string(), options);
  Run run;
  if (!Boot(peer, w, speedup)) return run;
  const auto t0 = Clock::now();
  const bool ok = tolvan::ZmodemReceive("", 1, kSpeed, true);
  run.seconds = Since(t0);
  run.retries = tolvan::LastZmodemStats().retries;
  run.errors = tolvan::LastZmodemStats().errors;
  Shut(peer);
  run.whole = ok && ReadFile(w.local / "DATA.BIN") == data;
  return run;
}

Run OurSend(const std::string& data, unsigned speedup, PeerOptions options) {
  Work w(data);
  fs::remove(w.remote / "data.bin");
  LinePeer peer("rz -b", w.remote.string(), options);
  Run run;
  if (!Boot(peer, w, speedup)) return run;
  const auto t0 = Clock::now();
  const bool ok = tolvan::ZmodemSend("C:\\DATA.BIN", true, 1, kSpeed);
  run.seconds = Since(t0);
  run.retries = tolvan::LastZmodemStats().retries;
  run.errors = tolvan::LastZmodemStats().errors;
  const int rz = peer.Wait(30);
  Shut(peer);
  run.whole = ok && rz == 0 && ReadFile(w.remote / "data.bin") == data;
  return run;
}

// lrzsz's sz to rz through the same relay: rz behind the relay, sz on a
// socket of its own (small buffers) calling it.
Run LrzszPair(const std::string& data, PeerOptions options) {
  Work w(data);
  fs::create_directories(w.root / "in");
  LinePeer rz("rz -b", (w.root / "in").string(), options);
  Run run;
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &options.buffer_bytes, sizeof options.buffer_bytes);
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &options.buffer_bytes, sizeof options.buffer_bytes);
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(rz.port());
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return run;
  const auto t0 = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fd, 0);
    dup2(fd, 1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    if (chdir(w.remote.c_str()) != 0) _exit(127);
    execlp("sz", "sz", "-b", "data.bin", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fd);
  int status = 0;
  waitpid(pid, &status, 0);
  const int rz_code = rz.Wait(60);
  run.seconds = Since(t0);
  run.whole = WIFEXITED(status) && WEXITSTATUS(status) == 0 && rz_code == 0 &&
              ReadFile(w.root / "in" / "data.bin") == data;
  return run;
}

void Line(const char* name, double value, const char* unit) { std::printf("%s: %.3f %s\n", name, value, unit); }

// The highest speed-up from 1000 upward (four times more each step, up to
// machine.cfg's limit) at which the run is clean; below 1000 halving when
// 1000 is not. at_1000 gets the run at 1000.
template <typename Transfer>
unsigned CleanSpeedup(Transfer transfer, const std::string& data, Run& at_1000) {
  unsigned best = 0;
  for (unsigned s = 1000; s <= 1'000'000; s = s == 256'000 ? 1'000'000 : s * 4) {
    const Run r = transfer(data, s, PeerOptions{.buffer_bytes = 65536});
    if (s == 1000) at_1000 = r;
    if (!r.clean()) break;
    best = s;
  }
  for (unsigned s = 500; best == 0 && s >= 16; s /= 2) {
    const Run r = transfer(data, s, PeerOptions{.buffer_bytes = 65536});
    if (r.clean()) best = s;
  }
  return best;
}

// One unpaced transfer at the highest speed-up, for a profiler.
int OneTransfer(const char* direction, size_t megabytes) {
  const std::string big = RandomBytes(megabytes << 20);
  const bool receive = std::strcmp(direction, "receive") == 0;
  const Run r = (receive ? OurReceive : OurSend)(big, 1'000'000, PeerOptions{.buffer_bytes = 65536});
  const double seconds = receive ? r.seconds : r.seconds - kFixedPauses;
  std::printf("one_%s_clean: %d x\n", receive ? "receive" : "send", r.clean() ? 1 : 0);
  if (seconds > 0) Line(receive ? "one_receive_rate" : "one_send_rate", big.size() / seconds, "bytes/s");
  return r.clean() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const bool short_run = argc > 1 && std::strcmp(argv[1], "--short") == 0;
  setvbuf(stdout, nullptr, _IOLBF, 0);
  if (system("command -v sz >/dev/null && command -v rz >/dev/null") != 0) {
    std::printf("bench_zmodem: lrzsz (sz, rz) is not installed\n");
    return 0;
  }
  if (argc > 2 && std::strcmp(argv[1], "--one") == 0) {
    return OneTransfer(argv[2], argc > 3 ? static_cast<size_t>(std::atoi(argv[3])) : 20);
  }
  const size_t paced_bytes = short_run ? 32 * 1024 : 1024 * 1024;
  const std::string data = RandomBytes(paced_bytes);
  const PeerOptions paced{.bytes_per_second = kLineLimit, .buffer_bytes = 4096};

  std::printf("file_bytes: %zu bytes\n", paced_bytes);
  Line("line_limit", kLineLimit, "bytes/s");
  const Run lrzsz = LrzszPair(data, paced);
  const Run receive = OurReceive(data, 1, paced);
  const Run send = OurSend(data, 1, paced);
  auto share = [&](const Run& r) { return r.whole && r.seconds > 0 ? 100.0 * paced_bytes / r.seconds / kLineLimit : 0; };
  Line("lrzsz_sz_to_rz_seconds", lrzsz.seconds, "s");
  Line("lrzsz_sz_to_rz_share", share(lrzsz), "%");
  Line("receive_seconds", receive.seconds, "s");
  Line("receive_share", share(receive), "%");
  Line("send_seconds", send.seconds, "s");
  Line("send_share", share(send), "%");
  Line("send_fixed_pauses", kFixedPauses, "s");
  if (send.whole) Line("send_share_without_pauses", 100.0 * paced_bytes / (send.seconds - kFixedPauses) / kLineLimit, "%");
  if (share(lrzsz) > 0) {
    Line("receive_vs_lrzsz", share(receive) / share(lrzsz), "x");
    Line("send_vs_lrzsz", share(send) / share(lrzsz), "x");
  }
  std::printf("receive_retries: %u retries\n", receive.retries);
  std::printf("send_retries: %u retries\n", send.retries);

  const std::string big = RandomBytes(short_run ? 2u << 20 : 20u << 20);
  std::printf("speedup_file_bytes: %zu bytes\n", big.size());
  Run receive_1000, send_1000;
  const unsigned up_receive = CleanSpeedup(OurReceive, big, receive_1000);
  const unsigned up_send = CleanSpeedup(OurSend, big, send_1000);
  std::printf("max_clean_line_speedup_receive: %u x\n", up_receive);
  std::printf("max_clean_line_speedup_send: %u x\n", up_send);
  if (receive_1000.seconds > 0) Line("receive_rate_at_1000x", big.size() / receive_1000.seconds, "bytes/s");
  if (send_1000.seconds > 0) Line("send_rate_at_1000x", big.size() / send_1000.seconds, "bytes/s");
  std::printf("retries_at_1000x: %u retries\n", receive_1000.retries + send_1000.retries);

  // At the highest clean speed-ups: our receive, lrzsz, our send, lrzsz, ...
  // A run with a retry counts as failed.
  const PeerOptions unpaced{.buffer_bytes = 65536};
  const int rounds = short_run ? 3 : 5;
  const double bytes = static_cast<double>(big.size());
  std::vector<double> ours_receive, ours_send, theirs;
  uint32_t retries = 0;
  for (int round = 0; round < rounds; ++round) {
    const Run r = up_receive ? OurReceive(big, up_receive, unpaced) : Run{};
    retries += r.retries;
    ours_receive.push_back(r.clean() && r.seconds > 0 ? bytes / r.seconds : 0);
    const Run l = LrzszPair(big, unpaced);
    theirs.push_back(l.whole && l.seconds > 0 ? bytes / l.seconds : 0);
    const Run t = up_send ? OurSend(big, up_send, unpaced) : Run{};
    retries += t.retries;
    ours_send.push_back(t.clean() && t.seconds > kFixedPauses ? bytes / (t.seconds - kFixedPauses) : 0);
  }
  const double receive_rate = bench::Median(ours_receive), send_rate = bench::Median(ours_send);
  const double lrzsz_rate = bench::Median(theirs);
  std::printf("unpaced_rounds: %d rounds\n", rounds);
  Line("unpaced_receive_rate", receive_rate, "bytes/s");
  Line("unpaced_send_rate", send_rate, "bytes/s");
  Line("lrzsz_unpaced_rate", lrzsz_rate, "bytes/s");
  if (lrzsz_rate > 0) {
    Line("unpaced_receive_vs_lrzsz", receive_rate / lrzsz_rate, "x");
    Line("unpaced_send_vs_lrzsz", send_rate / lrzsz_rate, "x");
  }
  std::printf("unpaced_retries: %u retries\n", retries);
  Line("unpaced_receive_target", 25e6, "bytes/s");
  Line("unpaced_send_target", 15e6, "bytes/s");
  return 0;
}
