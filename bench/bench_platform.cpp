// Benchmarks of the emulated PC: the cost of an interrupt window when nothing
// is pending, and how many bytes per second a sped-up UART carries into an
// installed interrupt handler that works like a real driver's (IIR loop, RBR
// into a ring, EOI), and out of one (a byte from a ring at every THRE; the
// program fills the ring, enables THRE and waits). Prints "name: value
// unit" lines; --short for CI.
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "host/test_line.h"
#include "platform/clock.h"
#include "platform/cpu.h"
#include "platform/machine.h"
#include "platform/pic.h"
#include "platform/ports.h"
#include "platform/uart.h"

namespace {

constexpr uint16_t kBase = 0x3F8;

// The handler's ring, as a serial driver keeps it.
struct Ring {
  uint8_t data[4096];
  volatile uint32_t head = 0, tail = 0;
  uint64_t dropped = 0;
};
Ring g_ring;

void DriverHandler() {
  for (;;) {
    uint8_t iir = pc::inb(kBase + 2);
    if (iir & 1) break;
    if ((iir & 6) == 4) {
      uint8_t b = pc::inb(kBase);
      uint32_t next = (g_ring.head + 1) & 4095;
      if (next == g_ring.tail) {
        ++g_ring.dropped;
      } else {
        g_ring.data[g_ring.head] = b;
        g_ring.head = next;
      }
    } else if ((iir & 6) == 6) {
      pc::inb(kBase + 5);
    } else if ((iir & 6) == 0) {
      pc::inb(kBase + 6);
    } else {
      pc::outb(kBase + 1, pc::inb(kBase + 1) & 0xFD);
    }
  }
  pc::outb(pc::pic::kCommandPort, pc::pic::kEoi);
}

// The transmit side: a byte from this ring at every THRE, the interrupt
// off once it is empty.
Ring g_tx;

void SendingHandler() {
  for (;;) {
    uint8_t iir = pc::inb(kBase + 2);
    if (iir & 1) break;
    if ((iir & 6) != 2) {
      pc::inb(kBase + ((iir & 6) == 4 ? 0 : (iir & 6) == 6 ? 5 : 6));
    } else if (g_tx.tail == g_tx.head) {
      pc::outb(kBase + 1, pc::inb(kBase + 1) & 0xFD);
    } else {
      pc::outb(kBase, g_tx.data[g_tx.tail]);
      g_tx.tail = (g_tx.tail + 1) & 4095;
    }
  }
  pc::outb(pc::pic::kCommandPort, pc::pic::kEoi);
}

double Seconds() { return pc::clock::KernelNs() / 1e9; }

double WindowCostNs(bool with_uart, uint64_t calls) {
  pc::MachineConfig config;
  if (with_uart) config.com[0] = std::make_unique<host::TestLine>();
  pc::ResetMachine(std::move(config));
  for (int i = 0; i < 1000000; ++i) pc::InterruptWindow();  // warm up
  double best = 1e9;
  for (int round = 0; round < 3; ++round) {
    double t0 = Seconds();
    for (uint64_t i = 0; i < calls; ++i) pc::InterruptWindow();
    double ns = (Seconds() - t0) * 1e9 / static_cast<double>(calls);
    if (ns < best) best = ns;
  }
  return best;
}

// CPU time an idle program takes while it waits at the idle point with a
// line open and nothing arriving.
double IdleCpuPercent(double seconds) {
  pc::MachineConfig config;
  config.com[0] = std::make_unique<host::TestLine>();
  pc::ResetMachine(std::move(config));
  rusage r0, r1;
  getrusage(RUSAGE_SELF, &r0);
  double t0 = Seconds();
  while (Seconds() - t0 < seconds) pc::Idle();
  getrusage(RUSAGE_SELF, &r1);
  auto cpu = [](const rusage& r) {
    return r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
  };
  return 100.0 * (cpu(r1) - cpu(r0)) / (Seconds() - t0);
}

struct Throughput {
  double bytes_per_second = 0;
  bool intact = false;
  uint64_t dropped = 0;
  uint64_t overruns = 0;
};

// COM1 on a test line at the speed-up, its vector on the handler and the
// line programmed as the driver does: 115200 8N1, all causes, OUT2.
host::TestLine* BootLine(unsigned speedup, pc::InterruptHandler handler) {
  pc::MachineConfig config;
  auto line = std::make_unique<host::TestLine>();
  host::TestLine* far_end = line.get();
  config.com[0] = std::move(line);
  config.line_speedup = speedup;
  pc::ResetMachine(std::move(config));
  pc::SetVector(0x0C, handler);
  pc::outb(kBase + 3, 0x80);
  pc::outb(kBase + 0, 1);
  pc::outb(kBase + 1, 0);
  pc::outb(kBase + 3, 0x03);
  pc::outb(kBase + 4, 0x0B);
  pc::outb(kBase + 1, 0x0D);
  pc::outb(pc::pic::kMaskPort, pc::inb(pc::pic::kMaskPort) & 0xEF);
  return far_end;
}

Throughput UartThroughput(uint64_t total, unsigned speedup) {
  g_ring = Ring{};
  host::TestLine* far_end = BootLine(speedup, DriverHandler);

  std::string chunk(65536, '\0');
  for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>((i * 131) >> 3);
  uint64_t pushed = 0, received = 0;
  uint32_t sum_sent = 0, sum_received = 0;
  uint64_t overruns = 0;
  double t0 = Seconds();
  while (received < total) {
    if (far_end->Pending() < chunk.size() && pushed < total) {
      size_t n = static_cast<size_t>(std::min<uint64_t>(chunk.size(), total - pushed));
      far_end->Push(std::string_view(chunk.data(), n));
      for (size_t i = 0; i < n; ++i) sum_sent = sum_sent * 31 + static_cast<uint8_t>(chunk[i]);
      pushed += n;
    }
    // The program's loop: take what the handler stored.
    while (g_ring.tail != g_ring.head) {
      sum_received = sum_received * 31 + g_ring.data[g_ring.tail];
      g_ring.tail = (g_ring.tail + 1) & 4095;
      ++received;
    }
    if (pc::inb(kBase + 5) & 0x02) ++overruns;
    if (g_ring.tail == g_ring.head) pc::HaltFor(1000);
    if (Seconds() - t0 > 60) break;
  }
  double elapsed = Seconds() - t0;
  Throughput result;
  result.bytes_per_second = static_cast<double>(received) / elapsed;
  result.intact = received == total && sum_sent == sum_received && g_ring.dropped == 0;
  result.dropped = g_ring.dropped;
  result.overruns = overruns;
  return result;
}

// Bytes per second the handler above sends (all of them reaching the far
// end whole is the condition).
Throughput UartTxThroughput(uint64_t total, unsigned speedup) {
  g_tx = Ring{};
  host::TestLine* far_end = BootLine(speedup, SendingHandler);

  uint64_t put = 0, arrived = 0;
  uint32_t sum_sent = 0, sum_arrived = 0;
  bool ordered = true;
  double t0 = Seconds();
  while (arrived < total && Seconds() - t0 < 60) {
    // The program's side: the ring filled, THRE enabled, a wait.
    while (put < total && ((g_tx.head + 1) & 4095) != g_tx.tail) {
      const uint8_t b = static_cast<uint8_t>((put * 131) >> 3);
      sum_sent = sum_sent * 31 + b;
      g_tx.data[g_tx.head] = b;
      g_tx.head = (g_tx.head + 1) & 4095;
      ++put;
    }
    const uint8_t ier = pc::inb(kBase + 1);
    if (!(ier & 0x02)) pc::outb(kBase + 1, ier | 0x02);
    pc::HaltFor(1000);
    for (char c : far_end->TakeSent()) {
      const uint8_t b = static_cast<uint8_t>(c);
      ordered = ordered && b == static_cast<uint8_t>((arrived * 131) >> 3);
      sum_arrived = sum_arrived * 31 + b;
      ++arrived;
    }
  }
  Throughput result;
  result.bytes_per_second = static_cast<double>(arrived) / (Seconds() - t0);
  result.intact = arrived == total && ordered && sum_sent == sum_arrived;
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  bool short_run = argc > 1 && std::strcmp(argv[1], "--short") == 0;
  uint64_t calls = short_run ? 20000000 : 200000000;
  uint64_t bytes = short_run ? 4000000 : 40000000;

  double idle_ns = WindowCostNs(false, calls);
  double idle_uart_ns = WindowCostNs(true, calls);
  std::printf("window_idle: %.1f ns\n", idle_ns);
  std::printf("window_idle_with_uart: %.1f ns\n", idle_uart_ns);
  std::printf("window_idle_target: 50 ns\n");
  std::printf("window_idle_vs_target: %.2f x\n", 50.0 / idle_uart_ns);

  std::printf("idle_cpu: %.3f %%\n", IdleCpuPercent(short_run ? 0.5 : 2.0));

  Throughput t = UartThroughput(bytes, 10000);
  std::printf("uart_rx_overruns: %llu count\n", static_cast<unsigned long long>(t.overruns));
  std::printf("uart_rx_intact: %d bool\n", t.intact ? 1 : 0);
  std::printf("uart_rx_target: 5000000 bytes/s\n");
  std::printf("uart_rx_vs_target: %.2f x\n", t.bytes_per_second / 5e6);
  std::printf("uart_rx_into_handler: %.0f bytes/s\n", t.bytes_per_second);
  if (!t.intact) {
    std::fprintf(stderr, "bench_platform: bytes were lost or corrupted (%llu dropped)\n",
                 static_cast<unsigned long long>(t.dropped));
    return 1;
  }
  const Throughput tx = UartTxThroughput(bytes, 1000000);
  std::printf("uart_tx_from_handler: %.0f bytes/s\n", tx.bytes_per_second);
  if (!tx.intact) {
    std::fprintf(stderr, "bench_platform: sent bytes were lost, reordered or corrupted\n");
    return 1;
  }
  return 0;
}
