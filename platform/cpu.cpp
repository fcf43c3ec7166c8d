// The CPU's side of interrupts: vectors, IF, the interrupt windows that
// advance the devices and deliver pending IRQs, the timer tick, and the waits
// that block on the host (poll on the front end's and the line backends'
// descriptors, with the timeout set by the next timed event).
#include "platform/cpu.h"

#include <poll.h>
#include <time.h>

#include <cerrno>
#include <cmath>
#include <ctime>

#include "platform/cpu_control.h"
#include "platform/devices.h"
#include "platform/frontend.h"
#include "platform/machine.h"
#include "platform/machine_control.h"
#include "platform/memory.h"
#include "platform/pic.h"
#include "platform/pic_control.h"
#include "platform/ports.h"
#include "platform/speaker_control.h"
#include "platform/window.h"

namespace pc {
namespace {

constexpr double kTickNs = 65536.0 * 1e9 / 1193182.0;  // 54.925 ms
constexpr uint64_t kMaxTickBacklog = 18;                // about a second
constexpr uint64_t kPeriodicNs = 1000000;               // busy-time service pass
constexpr uint64_t kPresentGapNs = 16666667;            // 60 frames a second
constexpr int kDispatchBudget = 256;                    // deliveries per window
constexpr int kMaxDevices = 8;

struct TimerState {
  uint64_t boot_ns = 0;
  uint64_t generated = 0;  // ticks raised since boot
  uint64_t pending = 0;    // raised, not yet acknowledged
  uint64_t next_tick_ns = 0;
  uint64_t handling_ns = 0;  // while IRQ 0's handler runs: when its tick was due
};

struct CpuState {
  InterruptHandler vectors[256] = {};
  bool if_flag = true;
  uint8_t running = 0;       // IRQs whose handler is on the stack
  uint64_t wake_count = 0;
  uint64_t idle_seen_wake = 0;  // wake_count when Idle last returned   // interrupts taken, keys and mouse events
  uint64_t next_ns = 0;      // earliest timed work of the devices and timer
  uint64_t next_periodic_ns = 0;
  uint64_t last_present_ns = 0;
  bool advancing = false;    // inside AdvanceAll: windows do nothing
  bool in_periodic = false;
  TimerState timer;
  detail::Device* devices[kMaxDevices] = {};
  int device_count = 0;
};
CpuState g;

void Iret() {}

// Sets a flag for a scope; an exception thrown through (a test script that
// ran out, say) leaves the machine usable.
class FlagScope {
 public:
  explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
};

void TimerInterrupt() {
  uint32_t ticks = PeekL(bda::kSegment, bda::kTicks) + 1;
  if (ticks >= kTicksPerDay) {
    ticks = 0;
    PokeB(bda::kSegment, bda::kMidnight, 1);
  }
  PokeL(bda::kSegment, bda::kTicks, ticks);
  CallVector(0x1C);
  outb(pic::kCommandPort, pic::kEoi);
}

void EoiOnly() { outb(pic::kCommandPort, pic::kEoi); }

void AddTicksToCount(uint64_t n) {
  uint64_t ticks = PeekL(bda::kSegment, bda::kTicks) + n;
  if (ticks >= kTicksPerDay) {
    ticks %= kTicksPerDay;
    PokeB(bda::kSegment, bda::kMidnight, 1);
  }
  PokeL(bda::kSegment, bda::kTicks, static_cast<uint32_t>(ticks));
}

uint64_t TickTimeNs(uint64_t index) {
  return g.timer.boot_ns + static_cast<uint64_t>(std::ceil(static_cast<double>(index) * kTickNs));
}

void TimerAdvance(uint64_t now) {
  TimerState& t = g.timer;
  if (now < t.next_tick_ns) return;
  uint64_t target = static_cast<uint64_t>(static_cast<double>(now - t.boot_ns) / kTickNs);
  if (target <= t.generated) target = t.generated + 1;
  uint64_t due = target - t.generated;
  t.generated = target;
  t.pending += due;
  bool can_take = g.if_flag && !(pic::Mask() & 1) && !((pic::InService() | g.running) & 1);
  if (t.pending > kMaxTickBacklog || (t.pending > 1 && !can_take)) {
    // A long gap (a child program ran) or a tick held off (IF clear, IRQ 0
    // masked or still in service): the count is set forward and one tick
    // stays pending for the 1Ch chain, as the PIC keeps one request.
    AddTicksToCount(t.pending - 1);
    t.pending = 1;
  }
  t.next_tick_ns = TickTimeNs(t.generated + 1);
  pic::SetLine(0, true);
}

void SetNextTicks() { detail::g_gate.next_ticks = clock::TicksAt(g.next_ns); }

uint64_t TimedEventsNs(bool include_periodic) {
  uint64_t next = g.timer.next_tick_ns;
  for (int i = 0; i < g.device_count; ++i) {
    uint64_t t = g.devices[i]->NextEventNs();
    if (t < next) next = t;
  }
  uint64_t beep = speaker::control::NextEventNs();
  if (beep < next) next = beep;
  if (include_periodic && g.next_periodic_ns < next) next = g.next_periodic_ns;
  return next;
}

void Present(uint64_t now) {
  FrontEnd* fe = CurrentFrontEnd();
  if (!fe) return;
  g.last_present_ns = now;
  fe->Present();
}

// Busy-time service: backends' descriptors (without blocking), deadlines,
// modem status, the front end's input and, at most 60 times a second, the
// screen.
void Periodic(uint64_t now) {
  FlagScope scope(g.in_periodic);
  clock::Reanchor();
  FrontEnd* fe = CurrentFrontEnd();
  pollfd fds[kMaxDevices + 1];
  detail::Device* owners[kMaxDevices + 1];
  int n = 0;
  if (fe && fe->InputFd() >= 0) {
    fds[n] = pollfd{fe->InputFd(), POLLIN, 0};
    owners[n++] = nullptr;
  }
  for (int i = 0; i < g.device_count; ++i) {
    short events = 0;
    int fd = g.devices[i]->PollFd(events, false);
    if (fd >= 0) {
      fds[n] = pollfd{fd, events, 0};
      owners[n++] = g.devices[i];
    }
  }
  if (n > 0 && poll(fds, static_cast<nfds_t>(n), 0) > 0) {
    for (int i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      if (owners[i]) {
        owners[i]->PollReady(fds[i].revents);
      } else if (fe) {
        fe->PollInput();
      }
    }
  }
  for (int i = 0; i < g.device_count; ++i) g.devices[i]->Periodic(now);
  speaker::control::Advance(now);
  if (fe && now - g.last_present_ns >= kPresentGapNs) Present(now);
  g.next_periodic_ns = now + kPeriodicNs;
}

void AdvanceAll(uint64_t now) {
  {
  FlagScope scope(g.advancing);
  bool service = detail::g_gate.service;
  detail::g_gate.service = 0;
  detail::g_gate.due = 0;
  TimerAdvance(now);
  for (int i = 0; i < g.device_count; ++i) {
    if (service) {
      g.devices[i]->Periodic(now);
    } else {
      g.devices[i]->Advance(now);
    }
  }
  speaker::control::Advance(now);
  if (now >= g.next_periodic_ns && !g.in_periodic) Periodic(now);
  g.next_ns = TimedEventsNs(true);
  }
  SetNextTicks();
}

void Deliver(int irq) {
  uint8_t vector = pic::control::Acknowledge(irq);
  uint64_t tick_due_ns = 0;
  if (irq == 0 && g.timer.pending > 0) {
    // The oldest pending tick is the one taken now.
    tick_due_ns = TickTimeNs(g.timer.generated - g.timer.pending + 1);
    if (--g.timer.pending == 0) pic::SetLine(0, false);
  }
  uint8_t bit = static_cast<uint8_t>(1u << irq);
  for (int i = 0; i < g.device_count; ++i) {
    if (g.devices[i]->Irq() == irq) g.devices[i]->BeforeHandler();
  }
  struct Iret {
    uint8_t bit;
    uint64_t outer_tick_ns;
    ~Iret() {
      g.if_flag = true;  // the flags image had IF set, or we would not be here
      g.running &= static_cast<uint8_t>(~bit);
      g.timer.handling_ns = outer_tick_ns;
      ++g.wake_count;
    }
  };
  g.running |= bit;
  g.if_flag = false;
  detail::IrqStateChanged();
  {
    Iret iret{bit, g.timer.handling_ns};
    if (irq == 0) g.timer.handling_ns = tick_due_ns;
    InterruptHandler handler = g.vectors[vector];
    if (handler) handler();
  }
  for (int i = 0; i < g.device_count; ++i) {
    if (g.devices[i]->Irq() == irq) g.devices[i]->AfterHandler();
  }
  detail::IrqStateChanged();
}

void Dispatch() {
  int budget = kDispatchBudget;
  while (g.if_flag && budget-- > 0) {
    int irq = pic::control::NextDeliverable(g.running);
    if (irq < 0) break;
    Deliver(irq);
    // The handler may have made room for the next due byte.
    // The clock reading of this window still holds: what became due since
    // is found by the next window.
    if (!g.advancing && (detail::g_gate.due || detail::g_gate.service)) AdvanceAll(clock::LastNs());
  }
}

enum class WaitKind { kIdle, kHalt, kDelay };

bool DevicesCanWake() {
  for (int i = 0; i < g.device_count; ++i) {
    short events = 0;
    if (g.devices[i]->PollFd(events, true) >= 0 || g.devices[i]->NextEventNs() != detail::kNever) return true;
  }
  return speaker::control::NextEventNs() != detail::kNever;
}

// The one blocking loop behind Idle, HaltFor and Delay.
bool Wait(uint64_t deadline_ns, WaitKind kind) {
  const uint64_t wake0 = g.wake_count;
  bool present_owed = true;
  for (;;) {
    detail::g_gate.service = 1;
    detail::SlowWindow();
    if (kind != WaitKind::kDelay && g.wake_count != wake0) return true;
    FrontEnd* fe = CurrentFrontEnd();
    if (fe) {
      fe->PollInput();
      if (kind != WaitKind::kDelay && g.wake_count != wake0) return true;
    }
    uint64_t now = clock::NowNs();
    if (now >= deadline_ns) return false;
    if (fe && present_owed && now - g.last_present_ns >= kPresentGapNs) {
      Present(now);
      present_owed = false;
    }

    pollfd fds[kMaxDevices + 1];
    detail::Device* owners[kMaxDevices + 1];
    int n = 0;
    if (fe && fe->InputFd() >= 0) {
      fds[n] = pollfd{fe->InputFd(), POLLIN, 0};
      owners[n++] = nullptr;
    }
    for (int i = 0; i < g.device_count; ++i) {
      short events = 0;
      int fd = g.devices[i]->PollFd(events, true);
      if (fd >= 0) {
        fds[n] = pollfd{fd, events, 0};
        owners[n++] = g.devices[i];
      }
    }
    if (kind == WaitKind::kIdle && n == 0 && fe && !DevicesCanWake()) {
      // Nothing but the tick can wake us: let a scripted front end act.
      if (present_owed) {
        Present(now);
        present_owed = false;
      }
      if (fe->OnStall()) continue;
    }

    uint64_t until = TimedEventsNs(false);
    if (deadline_ns < until) until = deadline_ns;
    if (fe && present_owed && g.last_present_ns + kPresentGapNs < until) {
      until = g.last_present_ns + kPresentGapNs;
    }
    uint64_t wait_ns = until > now ? until - now : 0;
    timespec ts{static_cast<time_t>(wait_ns / 1000000000ull), static_cast<long>(wait_ns % 1000000000ull)};
    int r = ppoll(fds, static_cast<nfds_t>(n), &ts, nullptr);
    clock::Reanchor();
    if (r < 0) continue;  // EINTR: the window at the top takes the signal
    if (r > 0) {
      for (int i = 0; i < n; ++i) {
        if (fds[i].revents == 0) continue;
        if (owners[i]) {
          owners[i]->PollReady(fds[i].revents);
        } else if (fe) {
          fe->PollInput();
        }
      }
    }
  }
}

}  // namespace

namespace detail {

void SlowWindow() {
  if (uint8_t sig = g_gate.signal.load(std::memory_order_relaxed)) {
    machine_control::HandleSignal(sig);
  }
  if (g.advancing) return;  // a backend or front end call made a window
  uint64_t now = clock::NowNs();
  if (now >= g.next_ns || g_gate.service || g_gate.due) {
    AdvanceAll(now);
  } else {
    SetNextTicks();
  }
  if (g_gate.irq_ready) Dispatch();
}

void ScheduleAt(uint64_t ns) {
  if (ns >= g.next_ns) return;
  g.next_ns = ns;
  if (g.advancing) return;  // AdvanceAll sets the gate when it is done
  if (ns <= clock::LastNs()) {
    g_gate.due = 1;
  } else {
    SetNextTicks();
  }
}

void IrqStateChanged() {
  g_gate.irq_ready = g.if_flag && pic::control::AnyDeliverable(g.running);
}

void NoteWake() { ++g.wake_count; }

void RegisterDevice(Device* device) {
  if (g.device_count < kMaxDevices) g.devices[g.device_count++] = device;
  g_gate.service = 1;
}

void UnregisterDevice(Device* device) {
  for (int i = 0; i < g.device_count; ++i) {
    if (g.devices[i] == device) {
      g.devices[i] = g.devices[--g.device_count];
      g.devices[g.device_count] = nullptr;
      break;
    }
  }
}

}  // namespace detail

namespace cpu_control {

void Reset() {
  clock::Calibrate();
  detail::Device* devices[kMaxDevices];
  int count = g.device_count;
  for (int i = 0; i < count; ++i) devices[i] = g.devices[i];
  g = CpuState{};
  for (int i = 0; i < count; ++i) g.devices[i] = devices[i];
  g.device_count = count;
  for (auto& v : g.vectors) v = Iret;
  g.vectors[0x08] = TimerInterrupt;
  for (int v = 0x09; v <= 0x0F; ++v) g.vectors[v] = EoiOnly;

  uint64_t now = clock::NowNs();
  g.timer.boot_ns = now;
  g.timer.next_tick_ns = TickTimeNs(1);
  g.next_periodic_ns = now + kPeriodicNs;
  g.next_ns = 0;

  // Ticks since local midnight from the wall clock.
  timespec wall;
  clock_gettime(CLOCK_REALTIME, &wall);
  time_t secs = wall.tv_sec;
  tm local{};
  localtime_r(&secs, &local);
  double since_midnight = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + wall.tv_nsec / 1e9;
  uint64_t ticks = static_cast<uint64_t>(since_midnight * 1e9 / kTickNs) % kTicksPerDay;
  PokeL(bda::kSegment, bda::kTicks, static_cast<uint32_t>(ticks));
  PokeB(bda::kSegment, bda::kMidnight, 0);

  detail::g_gate.irq_ready = 0;
  detail::g_gate.service = 1;
  detail::g_gate.next_ticks = 0;
  detail::IrqStateChanged();
}

uint64_t WakeCount() { return g.wake_count; }

uint64_t MachineTimeNs() { return g.timer.handling_ns != 0 ? g.timer.handling_ns : clock::NowNs(); }

}  // namespace cpu_control

void SetVector(uint8_t vector, InterruptHandler handler) { g.vectors[vector] = handler; }
InterruptHandler GetVector(uint8_t vector) { return g.vectors[vector]; }

void CallVector(uint8_t vector) {
  InterruptHandler handler = g.vectors[vector];
  bool was = g.if_flag;
  if (was) cli();
  if (handler) handler();
  g.if_flag = was;
  detail::IrqStateChanged();
}

void cli() {
  g.if_flag = false;
  detail::g_gate.irq_ready = 0;
}

void sti() {
  g.if_flag = true;
  detail::IrqStateChanged();
}

bool InterruptsEnabled() { return g.if_flag; }

InterruptGuard::InterruptGuard() : was_enabled_(g.if_flag) { cli(); }
InterruptGuard::~InterruptGuard() {
  if (was_enabled_) sti();
}

void InterruptWindow() { detail::Window(); }

void RequestWindowService() { detail::g_gate.service = 1; }

void Idle() {
  // An interrupt taken since the last Idle (a byte that arrived while the
  // caller was deciding it had nothing to do) ends this one at once, so no
  // wake-up is lost between a check and the wait.
  if (g.wake_count != g.idle_seen_wake) {
    InterruptWindow();
    g.idle_seen_wake = g.wake_count;
    return;
  }
  // Returns at the next tick at the latest, also when IF is clear.
  Wait(g.timer.next_tick_ns + 1000, WaitKind::kIdle);
  g.idle_seen_wake = g.wake_count;
}

bool HaltFor(uint32_t microseconds) {
  return Wait(clock::NowNs() + static_cast<uint64_t>(microseconds) * 1000, WaitKind::kHalt);
}

void Delay(uint32_t milliseconds) {
  Wait(clock::NowNs() + static_cast<uint64_t>(milliseconds) * 1000000, WaitKind::kDelay);
}

uint64_t MonotonicMicros() { return clock::NowNs() / 1000; }

}  // namespace pc
