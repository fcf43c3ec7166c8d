// The terminal loop's cost: the CPU an idle connected terminal uses, and the
// bytes per second it shows from a line at full speed (line_speedup
// 1000000, RTS/CTS flow control so that nothing is lost) with the ncurses
// front end drawing into a pseudo-terminal whose output this process reads
// and throws away, with the scroll-back off and with it recording as set up
// by default; next to the emulation alone on the same bytes (the loop's
// ceiling).
//
//   bench_terminal [--short]
//   bench_terminal --one [MB] [--scroll-back]   only the shown run on the
//                                                pseudo-terminal, for profilers
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "config/setup_file.h"
#include "emulation/emulation.h"
#include "emulation/video_primitives.h"
#include "host/headless_frontend.h"
#include "host/ncurses_frontend.h"
#include "host/test_line.h"
#include "platform/cpu.h"
#include "platform/machine.h"
#include "serial/com_driver.h"
#include "session/scrollback.h"
#include "session/terminal.h"
#include "session/terminal_state.h"
#include "ui/toolkit.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned kFullSpeed = 1000000;  // machine.cfg's highest line_speedup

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

// The terminal on a test line, as StartTerminal leaves it with the
// configured CTS/RTS flow control, drawing through the given front end;
// with scroll_back the scroll-back file records as TerminalLoop opens it
// (the default setup's size), on a drive C: of its own.
struct Machine {
  host::TestLine* line = nullptr;
  std::filesystem::path drive;

  Machine(unsigned speedup, pc::FrontEnd* front_end, bool scroll_back = false) {
    pc::MachineConfig config;
    auto l = std::make_unique<host::TestLine>();
    line = l.get();
    config.com[0] = std::move(l);
    config.line_speedup = speedup;
    std::string pattern = (std::filesystem::temp_directory_path() / "bench-terminal-XXXXXX").string();
    drive = mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::temp_directory_path();
    config.drives[2] = drive;
    pc::ResetMachine(std::move(config), front_end);
    line->SetDcd(true);
    line->SetCts(true);
    line->SetDsr(true);
    tolvan::Settings().main = tolvan::DefaultSetup();
    if (!scroll_back) tolvan::Settings().main.ScrollBackBuffer = 0;
    tolvan::Settings().main.XonXoff = 2;
    tolvan::Settings().first_run = false;
    ui::ToolkitStartup();
    tolvan::EmuStartup();
    tolvan::EmuSelectAnsi();
    tolvan::EmuSetHooks(tolvan::VideoHooks());
    serial::ComCtsFlow = true;
    serial::ComInit(1024, 1024, 0, 0, 0);
    serial::ComOpen(1, 115000, 'N', 8, 1);
    tolvan::OpenScrollBack();
  }
  ~Machine() {
    tolvan::CloseScrollBack();
    serial::ComClose();
    serial::ComCtsFlow = false;
    pc::ResetMachine();
    if (drive != std::filesystem::temp_directory_path()) std::filesystem::remove_all(drive);
  }
};

double IdleTerminalCpuPercent(double seconds) {
  host::HeadlessFrontEnd screen;
  Machine m(1, &screen);
  screen.OnStallDo([] {});  // nothing scripted: just wait for the next event
  const double cpu0 = CpuSeconds();
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  bool busy = false;
  while (Clock::now() < end)
    if (tolvan::TerminalPass(busy) && !busy) pc::Idle();
  return (CpuSeconds() - cpu0) / seconds * 100.0;
}

struct Shown {
  double bytes_per_second = 0;
  bool whole = false;  // every byte reached the emulation
};

// The terminal loop until the line has delivered everything; the time is
// that of the first quiet pass after the last byte shown.
Shown ShowText(const std::string& text, pc::FrontEnd* front_end, bool scroll_back) {
  Machine m(kFullSpeed, front_end, scroll_back);
  m.line->Push(text);
  const auto t0 = Clock::now();
  auto last = t0;
  bool busy = false, was_busy = false;
  int quiet = 0;
  // The UART may still hold a few bytes when the line has none: a few
  // quiet passes through the idle point end the run.
  while (quiet < 4) {
    tolvan::TerminalPass(busy);
    if (busy) {
      quiet = 0;
    } else {
      if (was_busy) last = Clock::now();
      if (m.line->Pending() == 0) ++quiet;
      pc::Idle();
    }
    was_busy = busy;
  }
  Shown shown;
  shown.whole = m.line->Pending() == 0 && serial::ComLostBytes() == 0;
  shown.bytes_per_second = static_cast<double>(text.size()) / std::chrono::duration<double>(last - t0).count();
  return shown;
}

// ShowText in a child on a pseudo-terminal (80 x 25, TERM xterm-256color)
// with the ncurses front end; this process reads the terminal's output and
// drops it, and gets the result through a pipe.
Shown ShowTextOnPty(const std::string& text, bool scroll_back) {
  Shown shown;
  int result[2];
  if (pipe(result) != 0) return shown;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return shown;
  if (pid == 0) {
    close(result[0]);
    setenv("TERM", "xterm-256color", 1);
    std::unique_ptr<pc::FrontEnd> front_end = host::MakeNcursesFrontEnd();
    const Shown child = ShowText(text, front_end.get(), scroll_back);
    ssize_t written = write(result[1], &child, sizeof child);
    _exit(written == sizeof child ? 0 : 1);
  }
  close(result[1]);
  char sink[65536];
  while (read(master, sink, sizeof sink) > 0) {
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  if (read(result[0], &shown, sizeof shown) != sizeof shown) shown = Shown{};
  close(result[0]);
  return shown;
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::strcmp(argv[1], "--short") == 0;
  if (argc > 1 && std::strcmp(argv[1], "--one") == 0) {
    const size_t mb = argc > 2 && argv[2][0] != '-' ? std::strtoul(argv[2], nullptr, 10) : 2;
    const bool scroll_back = std::strcmp(argv[argc - 1], "--scroll-back") == 0;
    const std::string text = RemoteText(mb << 20);
    const Shown shown = ShowTextOnPty(text, scroll_back);
    std::printf("%s: %.0f bytes/s\n", scroll_back ? "terminal_shown_scrollback" : "terminal_shown",
                shown.whole ? shown.bytes_per_second : 0.0);
    return shown.whole ? 0 : 1;
  }

  // Idle: a connected line with nothing arriving, the loop at the idle point.
  std::printf("idle_terminal_cpu: %.3f %%\n", IdleTerminalCpuPercent(quick ? 2.0 : 10.0));
  std::printf("idle_terminal_cpu_target: 1 %%\n");

  // Busy: text through line, driver, loop and emulation into video memory,
  // and from there through the front end onto a terminal.
  const size_t bytes = quick ? (2u << 20) : (16u << 20);
  const std::string text = RemoteText(bytes);
  const Shown shown = ShowTextOnPty(text, false);
  if (!shown.whole) std::fprintf(stderr, "bench_terminal: bytes were lost or the run failed\n");
  std::printf("terminal_shown: %.0f bytes/s\n", shown.whole ? shown.bytes_per_second : 0.0);
  // The same with the scroll-back recording, as a user's terminal has it.
  const Shown recorded = ShowTextOnPty(text, true);
  if (!recorded.whole) std::fprintf(stderr, "bench_terminal: bytes were lost or the run failed with the scroll-back\n");
  std::printf("terminal_shown_scrollback: %.0f bytes/s\n", recorded.whole ? recorded.bytes_per_second : 0.0);
  std::printf("terminal_line_speedup: %u x\n", kFullSpeed);
  std::printf("terminal_shown_target: 20000000 bytes/s\n");
  std::printf("terminal_shown_vs_target: %.2f x\n", shown.bytes_per_second / 20e6);

  double emu_rate = 0;
  {
    pc::ResetMachine();
    tolvan::EmuStartup();
    tolvan::EmuSelectAnsi();
    tolvan::EmuSetHooks(tolvan::VideoHooks());
    const auto t0 = Clock::now();
    for (char c : text) tolvan::EmuFeedByte(static_cast<uint8_t>(c));
    emu_rate = static_cast<double>(bytes) / std::chrono::duration<double>(Clock::now() - t0).count();
    std::printf("emulation_alone: %.0f bytes/s\n", emu_rate);
  }
  std::printf("terminal_vs_emulation_alone: %.3f x\n", shown.bytes_per_second / emu_rate);
  return shown.whole && recorded.whole ? 0 : 1;
}
