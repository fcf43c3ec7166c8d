// The machine as a whole: building it from its configuration (memory and
// BIOS data area, vectors, PIC, timer, speaker, UARTs), resetting it for
// tests, the exit chain, and the signals that end the program through it.
#include "platform/machine.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "platform/bios.h"
#include "platform/cpu.h"
#include "platform/cpu_control.h"
#include "platform/keyboard.h"
#include "platform/machine_control.h"
#include "platform/memory.h"
#include "platform/mouse.h"
#include "platform/pic_control.h"
#include "platform/ports_control.h"
#include "platform/printer.h"
#include "platform/speaker_control.h"
#include "platform/uart.h"
#include "platform/window.h"

namespace pc {
namespace {

constexpr uint16_t kLptBase[3] = {0x378, 0x278, 0x3BC};

struct MachineState {
  MachineConfig config;  // without the line backends: those belong to the UARTs
  FrontEnd* front_end = nullptr;
  std::unique_ptr<Uart> uarts[4];
  std::vector<ExitProc> exit_chain;
  std::vector<void (*)()> reset_hooks;
  bool terminating = false;
};

MachineState& M() {
  static MachineState* state = new MachineState;  // lives until the process ends
  return *state;
}

void FillBiosDataArea() {
  const MachineConfig& cfg = M().config;
  // Serial ports as a BIOS finds them: the ports present, in order.
  int serial = 0;
  for (int i = 0; i < 4; ++i) {
    if (M().uarts[i]) PokeW(bda::kSegment, static_cast<uint16_t>(bda::kComPorts + 2 * serial++), kComBase[i]);
  }
  int parallel = 0;
  for (int i = 0; i < 3; ++i) {
    if (cfg.lpt[i].kind != PrinterConfig::Kind::kNone) {
      PokeW(bda::kSegment, static_cast<uint16_t>(bda::kLptPorts + 2 * i), kLptBase[i]);
      ++parallel;
    }
  }
  int floppies = (cfg.drives[0].empty() ? 0 : 1) + (cfg.drives[1].empty() ? 0 : 1);
  uint16_t equipment = 0x0002;  // maths coprocessor
  equipment |= 0x0020;          // initial video mode: 80 x 25 colour
  if (floppies > 0) equipment |= static_cast<uint16_t>(0x0001 | ((floppies - 1) << 6));
  equipment |= static_cast<uint16_t>(serial << 9);
  equipment |= static_cast<uint16_t>(parallel << 14);
  PokeW(bda::kSegment, bda::kEquipment, equipment);
  PokeW(bda::kSegment, bda::kMemoryKb, 640);
  PokeB(bda::kSegment, 0x87, 0x60);  // video: VGA active, colour
  PokeB(bda::kSegment, 0x89, 0x11);  // VGA flags
}

void DestroyDevices() {
  for (auto& uart : M().uarts) uart.reset();
  printer::CloseAll();
}

void Build(MachineConfig config, FrontEnd* front_end) {
  MachineState& m = M();
  DestroyDevices();
  m.front_end = front_end;
  m.exit_chain.clear();
  m.terminating = false;
  // The waits wake for line events a byte time apart (87 us at 115200 bps);
  // the kernel's default timer slack of 50 us on each wake-up would make the
  // UARTs miss the line's rhythm.
  prctl(PR_SET_TIMERSLACK, 1UL);

  std::memset(MemoryBase(), 0, kMemoryBytes);
  ports_control::Reset();
  cpu_control::Reset();
  pic::control::Reset();
  pic::control::Install();
  speaker::control::Reset(std::move(config.speaker));
  speaker::control::Install();
  keyboard::Reset();
  mouse::SetInstalled(true);
  SetPortTrace({});

  if (config.line_speedup == 0) config.line_speedup = 1;
  m.config.line_speedup = config.line_speedup;  // the UARTs time their lines by it
  for (int i = 0; i < 4; ++i) {
    if (config.com[i]) m.uarts[i] = std::make_unique<Uart>(kComBase[i], kComIrq[i], std::move(config.com[i]));
  }
  m.config = std::move(config);

  bios::FillRom();
  FillBiosDataArea();
  bios::SetVideoMode(3);
  for (auto hook : m.reset_hooks) hook();
}

extern "C" void OnSignal(int signal) {
  // Only an atomic store: the next window or wait does the rest.
  detail::g_gate.signal.store(static_cast<uint8_t>(signal), std::memory_order_relaxed);
}

void InstallSignalHandlers() {
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;  // poll still returns EINTR, other calls restart
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);  // a closed socket or pipe is an error, not an end
  signal(SIGXFSZ, SIG_IGN);  // a file size limit is a full disk (a short write), not an end
}

void RunExitChain() {
  MachineState& m = M();
  while (!m.exit_chain.empty()) {
    ExitProc proc = m.exit_chain.back();
    m.exit_chain.pop_back();
    proc();
  }
}

[[noreturn]] void Finish(int exit_code, const char* message) {
  MachineState& m = M();
  m.terminating = true;
  RunExitChain();
  DestroyDevices();
  std::fflush(stdout);
  speaker::control::Finish();  // after the terminal is handed back: it may print a note
  if (message) std::fprintf(stderr, "%s\n", message);
  std::exit(exit_code);
}

}  // namespace

void Boot(MachineConfig config, FrontEnd* front_end) {
  Build(std::move(config), front_end);
  InstallSignalHandlers();
}

void ResetMachine(MachineConfig config, FrontEnd* front_end) {
  detail::g_gate.signal.store(0, std::memory_order_relaxed);
  Build(std::move(config), front_end);
}

FrontEnd* CurrentFrontEnd() { return M().front_end; }
unsigned LineSpeedup() { return M().config.line_speedup; }
const MachineConfig& Config() { return M().config; }

Uart* ComUart(int port) {
  if (port < 1 || port > 4) return nullptr;
  return M().uarts[port - 1].get();
}

LineBackend* LineAt(uint16_t base) {
  for (const auto& uart : M().uarts)
    if (uart && uart->Base() == base) return uart->Backend();
  return nullptr;
}

void AtMachineReset(void (*hook)()) {
  auto& hooks = M().reset_hooks;
  if (std::find(hooks.begin(), hooks.end(), hook) == hooks.end()) hooks.push_back(hook);
}

void AddExitProc(ExitProc proc) { M().exit_chain.push_back(proc); }

void RemoveExitProc(ExitProc proc) {
  auto& chain = M().exit_chain;
  auto it = std::find(chain.rbegin(), chain.rend(), proc);
  if (it != chain.rend()) chain.erase(std::next(it).base());
}

void Terminate(int exit_code) { Finish(exit_code, nullptr); }

void RunProgram(int (*body)()) {
  int code = 0;
  std::string failure;
  try {
    code = body();
  } catch (const std::exception& e) {
    failure = std::string("internal error: ") + e.what();
    code = 1;
  } catch (...) {
    failure = "internal error";
    code = 1;
  }
  Finish(code, failure.empty() ? nullptr : failure.c_str());
}

namespace machine_control {

void HandleSignal(uint8_t signal) {
  detail::g_gate.signal.store(0, std::memory_order_relaxed);
  if (M().terminating) return;
  Terminate(128 + signal);
}

}  // namespace machine_control
}  // namespace pc
