// The CPU's side of interrupts: vectors, IF, the interrupt windows that
// advance the devices and deliver pending IRQs, the timer tick, and the waits
// that block on the host (poll on the front end's and the line backends'
// descriptors, with the timeout set by the next timed event).
#include "platform/cpu.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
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
// Sped-up lines: windows in a handler read the clock once in this many; a
// program whose windows come closer than kDenseWindowNs on average reads it
// once in kDenseWindows (window.h: kImminentNs, the look-ahead in a wait).
constexpr uint32_t kHandlerWindows = 64;
constexpr uint64_t kDenseWindowNs = 1000;
constexpr uint32_t kDenseWindows = 16;

struct TimerState {
  uint64_t boot_ns = 0;
  uint64_t generated = 0;  // ticks raised since boot
  uint64_t pending = 0;    // raised, not yet acknowledged
  uint64_t next_tick_ns = 0;
  uint64_t handling_ns = 0;  // while IRQ 0's handler runs: when its tick was due
};

struct CpuState {
  InterruptHandler vectors[256] = {};
  uint64_t wake_count = 0;
  uint64_t idle_seen_wake = 0;  // wake_count when Idle last returned   // interrupts taken, keys and mouse events
  uint64_t next_ns = 0;      // earliest timed work of the devices and timer
  uint64_t alone_others_ns = 0;  // ... but one device's, while it advances alone (AdvanceAloneTo)
  uint64_t next_ticks_for_ns = 0;  // the next_ns the gate's next_ticks was set for
  bool next_ticks_stale = true;    // ... or the clock was re-anchored since
  uint64_t next_periodic_ns = 0;
  uint64_t last_present_ns = 0;
  bool advancing = false;    // inside AdvanceAll: windows do nothing
  bool in_periodic = false;
  bool in_slow_window = false;
  bool sped_up = false;      // line_speedup above 1 (window.h: countdown)
  uint64_t pace_ticks = 0;   // counter at the last reading PaceWindows saw
  uint32_t pace_windows = 0;  // windows since then (0: start measuring afresh)
  uint64_t dense_window_ticks = 0;
  TimerState timer;
  detail::Device* devices[kMaxDevices] = {};
  int device_irqs[kMaxDevices] = {};
  int device_count = 0;
  detail::Device* irq_devices[8][kMaxDevices + 1] = {};  // by IRQ, each list ends with nullptr
};
CpuState g;

void Iret() {}

// Sets a flag for a scope; an exception thrown through (a test script that
// ran out, say) leaves the machine usable.
class FlagScope {
 public:
  explicit FlagScope(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = was_; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
  bool was_;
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
  bool can_take = detail::g_gate.if_flag && !(pic::Mask() & 1) && !((pic::InService() | detail::g_gate.running) & 1);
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

void SetNextTicks() {
  if (g.next_ns == g.next_ticks_for_ns && !g.next_ticks_stale) return;
  g.next_ticks_for_ns = g.next_ns;
  g.next_ticks_stale = false;
  detail::g_gate.next_ticks = clock::TicksAt(g.next_ns);
}

// The earliest timed work of the timer, the devices (but except) and the
// speaker, and of the periodic service when asked.
uint64_t TimedEventsNs(bool include_periodic, const detail::Device* except = nullptr) {
  uint64_t next = g.timer.next_tick_ns;
  for (int i = 0; i < g.device_count; ++i) {
    if (g.devices[i] == except) continue;
    uint64_t t = g.devices[i]->next_event_ns;
    if (t < next) next = t;
  }
  uint64_t beep = speaker::control::NextEventNs();
  if (beep < next) next = beep;
  if (include_periodic && g.next_periodic_ns < next) next = g.next_periodic_ns;
  return next;
}

void Reanchor() {
  clock::Reanchor();
  g.next_ticks_stale = true;
}

void Present(uint64_t now) {
  FrontEnd* fe = CurrentFrontEnd();
  if (!fe) return;
  g.last_present_ns = now;
  fe->Present();
}

// The descriptors a wait or a busy-time pass polls: the front end's input
// and every device's backend, each with the one who serves it.
struct PollSet {
  pollfd fds[kMaxDevices + 1];
  detail::Device* owners[kMaxDevices + 1];  // nullptr: the front end
  int count = 0;

  PollSet(FrontEnd* fe, bool blocking) {
    if (fe && fe->InputFd() >= 0) Add(fe->InputFd(), POLLIN, nullptr);
    for (int i = 0; i < g.device_count; ++i) {
      short events = 0;
      const int fd = g.devices[i]->PollFd(events, blocking);
      if (fd >= 0) Add(fd, events, g.devices[i]);
    }
  }
  void Add(int fd, short events, detail::Device* owner) {
    fds[count] = pollfd{fd, events, 0};
    owners[count++] = owner;
  }
  // After poll: each ready descriptor to the one who serves it.
  void Dispatch(FrontEnd* fe) const {
    for (int i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      if (owners[i]) {
        owners[i]->PollReady(fds[i].revents);
      } else if (fe) {
        fe->PollInput();
      }
    }
  }
};

// Busy-time service: backends' descriptors (without blocking), deadlines,
// modem status, the front end's input and, at most 60 times a second, the
// screen.
void Periodic(uint64_t now) {
  FlagScope scope(g.in_periodic);
  Reanchor();
  FrontEnd* fe = CurrentFrontEnd();
  PollSet set(fe, false);
  if (set.count > 0 && poll(set.fds, static_cast<nfds_t>(set.count), 0) > 0) set.Dispatch(fe);
  for (int i = 0; i < g.device_count; ++i) g.devices[i]->Periodic(now);
  speaker::control::Advance(now);
  if (fe && now - g.last_present_ns >= kPresentGapNs) Present(now);
  g.next_periodic_ns = now + kPeriodicNs;
}

void AdvanceAll(uint64_t now) {
  {
  FlagScope scope(g.advancing);
  const bool service = detail::ServiceRequested();
  detail::g_gate.flags &= detail::kIrqReady;
  detail::g_gate.advanced_ns = now;
  TimerAdvance(now);
  for (int i = 0; i < g.device_count; ++i) {
    if (service) {
      g.devices[i]->Periodic(now);
    } else if (now >= g.devices[i]->next_event_ns) {
      g.devices[i]->Advance(now);
    }
  }
  if (now >= speaker::control::NextEventNs()) speaker::control::Advance(now);
  if (now >= g.next_periodic_ns && !g.in_periodic) Periodic(now);
  g.next_ns = TimedEventsNs(true);
  }
}

// Returns the IRQ to deliver next (or -1), as the state is after it.
int Deliver(int irq) {
  uint8_t vector = pic::control::Acknowledge(irq);
  uint64_t tick_due_ns = 0;
  if (irq == 0 && g.timer.pending > 0) {
    // The oldest pending tick is the one taken now.
    tick_due_ns = TickTimeNs(g.timer.generated - g.timer.pending + 1);
    if (--g.timer.pending == 0) pic::SetLine(0, false);
  }
  uint8_t bit = static_cast<uint8_t>(1u << irq);
  detail::Device* const* wired = g.irq_devices[irq & 7];
  struct Iret {
    uint8_t bit;
    uint64_t outer_tick_ns;
    bool outer_time;
    uint32_t outer_countdown;
    ~Iret() {
      detail::g_gate.if_flag = true;  // the flags image had IF set, or we would not be here
      detail::g_gate.running &= static_cast<uint8_t>(~bit);
      g.timer.handling_ns = outer_tick_ns;
      ++g.wake_count;
      if (!g.sped_up) return;
      // The handler took no time: the interrupted code counts on.
      detail::g_gate.handler_time = outer_time;
      detail::CountDown(outer_countdown);
    }
  };
  detail::g_gate.running |= bit;
  detail::g_gate.if_flag = false;
  detail::IrqStateChanged();
  {
    Iret iret{bit, g.timer.handling_ns, detail::g_gate.handler_time, detail::Countdown()};
    if (irq == 0) g.timer.handling_ns = tick_due_ns;
    if (g.sped_up) {
      detail::g_gate.handler_time = true;
      detail::CountDown(kHandlerWindows);
    }
    InterruptHandler handler = g.vectors[vector];
    if (handler) handler();
  }
  for (int i = 0; wired[i]; ++i) wired[i]->AfterHandler();
  return detail::IrqStateChanged();  // also for request lines the hooks changed
}

void Dispatch() {
  int budget = kDispatchBudget;
  int irq = detail::DeliverableIrq();
  while (irq >= 0 && budget-- > 0) {
    irq = Deliver(irq);
    // The handler may have made room for the next due byte.
    // The clock reading of this window still holds: what became due since
    // is found by the next window.
    if (g.advancing) continue;
    if (detail::g_gate.flags & (detail::kDue | detail::kService)) {
      AdvanceAll(clock::LastNs());
      irq = detail::DeliverableIrq();
    } else if (g.sped_up && detail::g_gate.waiting && !detail::g_gate.handler_time && g.next_ns <= clock::LastNs() + detail::kImminentNs) {
      // A sped-up line's next byte may be due a few nanoseconds on, and
      // the waiting program makes no window meanwhile. (A running program
      // looks again soon itself, and meanwhile puts more bytes to send
      // into its ring.)
      const uint64_t now = clock::NowNs();
      if (now >= g.next_ns) {
        AdvanceAll(now);
        irq = detail::DeliverableIrq();
      }
    }
  }
}

enum class WaitKind { kIdle, kHalt, kDelay };

bool DevicesCanWake() {
  for (int i = 0; i < g.device_count; ++i) {
    short events = 0;
    if (g.devices[i]->PollFd(events, true) >= 0 || g.devices[i]->next_event_ns != detail::kNever) return true;
  }
  return speaker::control::NextEventNs() != detail::kNever;
}

// The one blocking loop behind Idle, HaltFor and Delay.
bool Wait(uint64_t deadline_ns, WaitKind kind) {
  FlagScope scope(detail::g_gate.waiting);
  const uint64_t wake0 = g.wake_count;
  bool present_owed = true;
  for (;;) {
    detail::RequestService();
    detail::SlowWindow();
    if (kind != WaitKind::kDelay && g.wake_count != wake0) return true;
    FrontEnd* fe = CurrentFrontEnd();
    if (fe) {
      fe->PollInput();
      if (kind != WaitKind::kDelay && g.wake_count != wake0) return true;
    }
    uint64_t now = clock::NowNs();
    if (now >= deadline_ns) {
      // The host may have been away past the deadline since the window
      // above: what fell due meanwhile is taken before the wait ends.
      detail::SlowWindow();
      return kind != WaitKind::kDelay && g.wake_count != wake0;
    }
    if (fe && present_owed && now - g.last_present_ns >= kPresentGapNs) {
      Present(now);
      present_owed = false;
    }

    PollSet set(fe, true);
    if (kind == WaitKind::kIdle && set.count == 0 && fe && !DevicesCanWake()) {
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
    int r = ppoll(set.fds, static_cast<nfds_t>(set.count), &ts, nullptr);
    Reanchor();
    if (r > 0) set.Dispatch(fe);  // r < 0 is EINTR: the window at the top takes the signal
  }
}

}  // namespace

namespace detail {

void SlowWindow(bool clock_read, uint64_t ticks) {
  if (uint8_t sig = g_gate.signal.load(std::memory_order_relaxed)) {
    machine_control::HandleSignal(sig);
  }
  if (g.advancing) return;  // a backend or front end call made a window
  FlagScope scope(g.in_slow_window);
  // On a sped-up line a window that a flag sent here takes the time of the
  // last reading, as its countdown would; else the clock is read.
  const bool counting = g_gate.pace && !clock_read;
  const uint64_t now = counting ? clock::LastNs() : ticks != 0 ? clock::NowNsAt(ticks) : clock::NowNs();
  if (!counting && !g_gate.handler_time) {
    if (ticks == 0) g.pace_windows = 0;  // a wait: the pace starts afresh
    CountDown(1);
  }
  if (now >= g.next_ns || (g_gate.flags & (kDue | kService))) AdvanceAll(now);
  if (IrqReady()) Dispatch();
  SetNextTicks();
  if (ticks != 0 && g_gate.pace) PaceWindows(ticks);
}

[[gnu::always_inline]] inline void Look(uint32_t left) {
  if (left == 0) g_gate.countdown.store(1, std::memory_order_relaxed);
  if (AnyFlag()) {
    SlowWindow(false);
    return;
  }
  const uint64_t ticks = clock::Ticks();
  if (ticks >= g_gate.next_ticks) {
    SlowWindow(true, ticks);
  } else if (g_gate.pace) {
    PaceWindows(ticks);
  }
}

void WindowLook(uint32_t left) { Look(left); }

void PaceWindows(uint64_t ticks) {
  if (g_gate.handler_time) {
    CountDown(kHandlerWindows);  // the program's pace is the program's own
    return;
  }
  uint32_t windows = 1;
  if (g.pace_windows > 0 && ticks - g.pace_ticks < g.pace_windows * g.dense_window_ticks) {
    windows = kDenseWindows;
  }
  g.pace_ticks = ticks;
  g.pace_windows = windows;
  CountDown(windows);
}

void ScheduleAt(uint64_t ns) {
  if (ns >= g.next_ns) return;
  g.next_ns = ns;
  if (g.advancing) return;  // AdvanceAll sets the gate when it is done
  if (ns <= clock::LastNs()) {
    MarkDue();
  } else if (!g.in_slow_window) {  // else the slow window sets it at its end
    SetNextTicks();
  }
}

bool AdvanceAloneTo(uint64_t now_ns, const Device* self) {
  if (g.advancing) return false;
  const uint64_t others = TimedEventsNs(true, self);
  if (now_ns >= others) return false;
  g.alone_others_ns = others;
  g_gate.advanced_ns = now_ns;
  return true;
}

void Rescheduled(const Device* self) { g.next_ns = std::min(g.alone_others_ns, self->next_event_ns); }

void NoteWake() { ++g.wake_count; }

void WireIrqs() {
  for (auto& list : g.irq_devices) std::fill(std::begin(list), std::end(list), nullptr);
  int counts[8] = {};
  for (int i = 0; i < g.device_count; ++i) {
    const int irq = g.device_irqs[i];
    if (irq >= 0 && irq < 8) g.irq_devices[irq][counts[irq]++] = g.devices[i];
  }
}

void RegisterDevice(Device* device) {
  if (g.device_count < kMaxDevices) {
    g.device_irqs[g.device_count] = device->Irq();
    g.devices[g.device_count++] = device;
    WireIrqs();
  }
  RequestService();
}

void UnregisterDevice(Device* device) {
  for (int i = 0; i < g.device_count; ++i) {
    if (g.devices[i] == device) {
      --g.device_count;
      g.devices[i] = g.devices[g.device_count];
      g.device_irqs[i] = g.device_irqs[g.device_count];
      g.devices[g.device_count] = nullptr;
      WireIrqs();
      break;
    }
  }
}

}  // namespace detail

namespace cpu_control {

void Reset() {
  clock::Calibrate();
  detail::Device* devices[kMaxDevices];
  int irqs[kMaxDevices];
  int count = g.device_count;
  for (int i = 0; i < count; ++i) {
    devices[i] = g.devices[i];
    irqs[i] = g.device_irqs[i];
  }
  g = CpuState{};
  for (int i = 0; i < count; ++i) {
    g.devices[i] = devices[i];
    g.device_irqs[i] = irqs[i];
  }
  g.device_count = count;
  detail::WireIrqs();
  detail::g_gate.if_flag = true;
  detail::g_gate.running = 0;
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

  g.sped_up = LineSpeedup() > 1;
  g.dense_window_ticks = clock::TicksForNs(kDenseWindowNs);
  detail::g_gate.flags = 0;
  detail::RequestService();
  detail::g_gate.next_ticks = 0;
  detail::g_gate.pace = g.sped_up;
  detail::g_gate.handler_time = false;
  detail::CountDown(1);
  detail::IrqStateChanged();
}

uint64_t WakeCount() { return g.wake_count; }

uint64_t MachineTimeNs() { return g.timer.handling_ns != 0 ? g.timer.handling_ns : detail::DeviceNowNs(); }

}  // namespace cpu_control

void SetVector(uint8_t vector, InterruptHandler handler) { g.vectors[vector] = handler; }
InterruptHandler GetVector(uint8_t vector) { return g.vectors[vector]; }

void CallVector(uint8_t vector) {
  InterruptHandler handler = g.vectors[vector];
  bool was = detail::g_gate.if_flag;
  if (was) cli();
  if (handler) handler();
  detail::g_gate.if_flag = was;
  detail::IrqStateChanged();
}

void cli() {
  detail::g_gate.if_flag = false;
  detail::g_gate.flags &= ~detail::kIrqReady;
}

void sti() {
  detail::g_gate.if_flag = true;
  detail::IrqStateChanged();
}

bool InterruptsEnabled() { return detail::g_gate.if_flag; }

InterruptGuard::InterruptGuard() : was_enabled_(detail::g_gate.if_flag) { cli(); }
InterruptGuard::~InterruptGuard() {
  if (was_enabled_) sti();
}

void InterruptWindow() {
  // The window a program makes on its own: the look inline.
  uint32_t left;
  if (detail::PassedByCountdown(left)) return;
  detail::Look(left);
}

void RequestWindowService() { detail::RequestService(); }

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
