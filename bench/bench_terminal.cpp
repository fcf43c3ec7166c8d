// The terminal loop's cost: the CPU an idle connected terminal uses, and the
// bytes per second it shows from a line sped up far beyond 115200 bps, next
// to the emulation alone on the same bytes (the loop's ceiling).
//
//   bench_terminal [--short]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "config/setup_file.h"
#include "emulation/emulation.h"
#include "emulation/video_primitives.h"
#include "host/headless_frontend.h"
#include "host/test_line.h"
#include "platform/cpu.h"
#include "platform/machine.h"
#include "serial/com_driver.h"
#include "session/terminal.h"
#include "session/terminal_state.h"
#include "ui/toolkit.h"

namespace {

using Clock = std::chrono::steady_clock;

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Text as a BBS sends it: lines of words with colour changes.
std::string RemoteText(size_t bytes) {
  std::mt19937 rng(7);
  std::string s;
  while (s.size() < bytes) {
    s += "\x1b[1;" + std::to_string(31 + rng() % 7) + "m";
    for (int w = 0; w < 9; ++w) s += std::string(1 + rng() % 7, static_cast<char>('a' + rng() % 26)) + " ";
    s += "\r\n";
  }
  s.resize(bytes);
  return s;
}

struct Machine {
  host::HeadlessFrontEnd screen;
  host::TestLine* line = nullptr;

  explicit Machine(unsigned speedup) {
    pc::MachineConfig config;
    auto l = std::make_unique<host::TestLine>();
    line = l.get();
    config.com[0] = std::move(l);
    config.line_speedup = speedup;
    config.drives[2] = std::filesystem::temp_directory_path();
    pc::ResetMachine(std::move(config), &screen);
    screen.OnStallDo([] {});  // nothing scripted: just wait for the next event
    line->SetDcd(true);
    line->SetCts(true);
    line->SetDsr(true);
    tolvan::Settings().main = tolvan::DefaultSetup();
    tolvan::Settings().main.ScrollBackBuffer = 0;
    tolvan::Settings().main.XonXoff = 2;
    tolvan::Settings().first_run = false;
    ui::ToolkitStartup();
    tolvan::EmuStartup();
    tolvan::EmuSelectAnsi();
    tolvan::EmuSetHooks(tolvan::VideoHooks());
    serial::ComInit(1024, 1024, 0, 0, 0);
    serial::ComOpen(1, 115000, 'N', 8, 1);
  }
  ~Machine() {
    serial::ComClose();
    pc::ResetMachine();
  }
};

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::strcmp(argv[1], "--short") == 0;

  // Idle: a connected line with nothing arriving, the loop at the idle point.
  {
    Machine m(1);
    const double seconds = quick ? 2.0 : 10.0;
    const double cpu0 = CpuSeconds();
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    bool busy = false;
    while (Clock::now() < end)
      if (tolvan::TerminalPass(busy) && !busy) pc::Idle();
    const double share = (CpuSeconds() - cpu0) / seconds * 100.0;
    std::printf("idle_terminal_cpu: %.3f %%\n", share);
    std::printf("idle_terminal_cpu_target: 1 %%\n");
  }

  // Busy: text through line, driver, loop and emulation into video memory.
  const size_t bytes = quick ? (2u << 20) : (16u << 20);
  const std::string text = RemoteText(bytes);
  double loop_rate = 0;
  {
    Machine m(100000);
    m.line->Push(text);
    const auto t0 = Clock::now();
    bool busy = false;
    while (m.line->Pending() > 0 || serial::ComCharReady()) {
      tolvan::TerminalPass(busy);
      if (!busy) pc::Idle();
    }
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    loop_rate = static_cast<double>(bytes) / s;
    std::printf("terminal_shown: %.0f bytes/s\n", loop_rate);
    std::printf("terminal_line_speedup: 100000 x\n");
  }
  double emu_rate = 0;
  {
    Machine m(1);
    const auto t0 = Clock::now();
    for (char c : text) tolvan::EmuFeedByte(static_cast<uint8_t>(c));
    emu_rate = static_cast<double>(bytes) / std::chrono::duration<double>(Clock::now() - t0).count();
    std::printf("emulation_alone: %.0f bytes/s\n", emu_rate);
  }
  std::printf("terminal_vs_emulation_alone: %.3f x\n", loop_rate / emu_rate);
  return 0;
}
