// Interrupt delivery: windows, IF, the PIC's mask, priorities and EOI,
// nesting rules, the timer tick and its 1Ch chain.
#include <gtest/gtest.h>

#include <vector>

#include "platform/cpu.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/pic.h"
#include "platform/ports.h"
#include "platform/tests/test_support.h"

namespace {

using namespace pc;

std::vector<std::string> g_log;
int g_depth = 0, g_max_depth = 0;
bool g_if_inside = true;

void Unmask(int irq) { outb(pic::kMaskPort, static_cast<uint8_t>(inb(pic::kMaskPort) & ~(1 << irq))); }

// IRQ 3 and 4 handlers that behave like a device driver: note the call,
// drop the line (the device's cause is served) and send EOI.
void Irq3Handler() {
  g_log.push_back("irq3");
  pic::SetLine(3, false);
  outb(pic::kCommandPort, pic::kEoi);
}
void Irq4Handler() {
  ++g_depth;
  g_max_depth = std::max(g_max_depth, g_depth);
  g_if_inside = InterruptsEnabled();
  g_log.push_back("irq4");
  pic::SetLine(4, false);
  outb(pic::kCommandPort, pic::kEoi);
  --g_depth;
}

class InterruptsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMachine();
    g_log.clear();
    g_depth = g_max_depth = 0;
    g_if_inside = true;
    SetVector(0x0B, Irq3Handler);
    SetVector(0x0C, Irq4Handler);
    outb(pic::kMaskPort, 0xFF);  // only what a test unmasks (the tick stays out)
  }
};

TEST_F(InterruptsTest, DeliveredAtWindowWithInterruptsOffInsideHandler) {
  Unmask(4);
  pic::SetLine(4, true);
  EXPECT_TRUE(g_log.empty()) << "raising a line alone does not call the handler";
  InterruptWindow();
  ASSERT_EQ(g_log, std::vector<std::string>{"irq4"});
  EXPECT_FALSE(g_if_inside);
  EXPECT_TRUE(InterruptsEnabled());
  EXPECT_EQ(pic::InService(), 0);
}

TEST_F(InterruptsTest, HeldOffByMaskIfAndInService) {
  struct Case {
    const char* name;
    std::function<void()> block, unblock;
  };
  std::vector<Case> cases = {
      {"mask", [] { outb(pic::kMaskPort, 0xFF); }, [] { Unmask(4); }},
      {"IF clear", [] { cli(); }, [] { sti(); }},
      {"higher IRQ in service",
       [] {
         // Take IRQ 3 with a handler that does not acknowledge.
         SetVector(0x0B, [] { g_log.push_back("irq3-no-eoi"); pic::SetLine(3, false); });
         Unmask(3);
         pic::SetLine(3, true);
         InterruptWindow();
       },
       [] { outb(pic::kCommandPort, pic::kEoi); }},
  };
  for (const Case& c : cases) {
    SetUp();
    Unmask(4);
    c.block();
    g_log.clear();
    pic::SetLine(4, true);
    InterruptWindow();
    InterruptWindow();
    EXPECT_TRUE(g_log.empty()) << c.name;
    c.unblock();
    InterruptWindow();
    EXPECT_EQ(g_log, std::vector<std::string>{"irq4"}) << c.name;
  }
}

TEST_F(InterruptsTest, PriorityOrderAndOcw3Reads) {
  Unmask(3);
  Unmask(4);
  cli();
  pic::SetLine(4, true);
  pic::SetLine(3, true);
  EXPECT_EQ(pic::Requests(), 0x18);
  outb(pic::kCommandPort, 0x0A);  // OCW3: read IRR
  EXPECT_EQ(inb(pic::kCommandPort), 0x18);
  outb(pic::kCommandPort, 0x0B);  // OCW3: read ISR
  EXPECT_EQ(inb(pic::kCommandPort), 0x00);
  EXPECT_EQ(inb(pic::kMaskPort), 0xE7);
  sti();
  InterruptWindow();
  EXPECT_EQ(g_log, (std::vector<std::string>{"irq3", "irq4"}));
}

TEST_F(InterruptsTest, NonSpecificEoiClearsHighestInService) {
  // Both handlers leave EOI to the test; the nested IRQ 3 is taken inside
  // the IRQ 4 handler because that handler re-enables interrupts.
  SetVector(0x0B, [] { g_log.push_back("irq3"); pic::SetLine(3, false); });
  SetVector(0x0C, [] {
    g_log.push_back("irq4");
    pic::SetLine(4, false);
    sti();
    pic::SetLine(3, true);
    InterruptWindow();
    g_log.push_back("isr=" + std::to_string(pic::InService()));
  });
  Unmask(3);
  Unmask(4);
  pic::SetLine(4, true);
  InterruptWindow();
  EXPECT_EQ(g_log, (std::vector<std::string>{"irq4", "irq3", "isr=24"}));
  outb(pic::kCommandPort, pic::kEoi);
  EXPECT_EQ(pic::InService(), 0x10);
  outb(pic::kCommandPort, 0x64);  // specific EOI for IRQ 4
  EXPECT_EQ(pic::InService(), 0x00);
}

TEST_F(InterruptsTest, HandlerIsNotReenteredEvenAfterEarlyEoi) {
  // A handler that acknowledges first, re-enables interrupts and makes
  // windows while its line is still up must not be entered again.
  SetVector(0x0C, [] {
    ++g_depth;
    g_max_depth = std::max(g_max_depth, g_depth);
    outb(pic::kCommandPort, pic::kEoi);
    sti();
    for (int i = 0; i < 5; ++i) InterruptWindow();
    pic::SetLine(4, false);
    --g_depth;
  });
  Unmask(4);
  pic::SetLine(4, true);
  InterruptWindow();
  EXPECT_EQ(g_max_depth, 1);
}

TEST_F(InterruptsTest, CallVectorRunsWithInterruptsOffAndRestores) {
  static bool inside = true;
  SetVector(0x60, [] { inside = InterruptsEnabled(); });
  CallVector(0x60);
  EXPECT_FALSE(inside);
  EXPECT_TRUE(InterruptsEnabled());
  {
    InterruptGuard guard;
    EXPECT_FALSE(InterruptsEnabled());
    CallVector(0x60);
    EXPECT_FALSE(InterruptsEnabled());
  }
  EXPECT_TRUE(InterruptsEnabled());
}

int g_1c_calls = 0;
void Count1C() { ++g_1c_calls; }

TEST_F(InterruptsTest, TimerHandlerCountsWrapsAtMidnightAndChains1C) {
  g_1c_calls = 0;
  SetVector(0x1C, Count1C);
  PokeL(bda::kSegment, bda::kTicks, kTicksPerDay - 1);
  CallVector(0x08);
  EXPECT_EQ(PeekL(bda::kSegment, bda::kTicks), 0u);
  EXPECT_EQ(PeekB(bda::kSegment, bda::kMidnight), 1);
  EXPECT_EQ(g_1c_calls, 1);
  Registers r;
  r.ax = 0x0000;
  Intr(0x1A, r);
  EXPECT_EQ(r.al(), 1);
  EXPECT_EQ(PeekB(bda::kSegment, bda::kMidnight), 0) << "reading the count clears the flag";
  EXPECT_EQ(r.cx, 0);
  EXPECT_EQ(r.dx, 0);
}

TEST_F(InterruptsTest, TickArrivesFromTheHostClock) {
  g_1c_calls = 0;
  SetVector(0x1C, Count1C);
  Unmask(0);
  uint64_t t0 = MonotonicMicros();
  InterruptWindow();
  uint32_t before = PeekL(bda::kSegment, bda::kTicks);
  Delay(250);  // about 4.5 ticks
  uint32_t after = PeekL(bda::kSegment, bda::kTicks);
  uint64_t wall_us = MonotonicMicros() - t0;  // more than 250 ms when the host was busy
  EXPECT_GE(after - before, 3u);
  EXPECT_LE(after - before, wall_us / 54925 + 1);
  EXPECT_EQ(static_cast<uint32_t>(g_1c_calls), after - before);
}

TEST_F(InterruptsTest, LongGapSetsTheCountForwardAndDeliversFewTicks) {
  g_1c_calls = 0;
  SetVector(0x1C, Count1C);
  Unmask(0);
  uint64_t t0 = MonotonicMicros();
  InterruptWindow();
  uint32_t before = PeekL(bda::kSegment, bda::kTicks);
  cli();
  Delay(1300);  // about 24 ticks held off, as while a child program runs
  sti();
  InterruptWindow();
  uint32_t after = PeekL(bda::kSegment, bda::kTicks);
  uint64_t wall_us = MonotonicMicros() - t0;
  EXPECT_GE(after - before, 22u);
  EXPECT_LE(after - before, wall_us / 54925 + 1);
  EXPECT_EQ(g_1c_calls, 1) << "the chain sees one tick, not a burst";
}

// A program that does nothing but make windows (port reads, a BIOS call)
// sees every tick, on a line at its own speed and on a sped-up one, where
// most windows leave the clock unread.
TEST_F(InterruptsTest, ProgramThatOnlyMakesWindowsSeesEveryTick) {
  for (unsigned speedup : {1u, 1000u}) {
    SCOPED_TRACE(speedup);
    MachineConfig config;
    config.line_speedup = speedup;
    ResetMachine(std::move(config));
    g_1c_calls = 0;
    SetVector(0x1C, Count1C);
    outb(pic::kMaskPort, 0xFE);
    const uint64_t t0 = MonotonicMicros();
    InterruptWindow();
    const uint32_t before = PeekL(bda::kSegment, bda::kTicks);
    Registers r;
    while (MonotonicMicros() - t0 < 250'000) {
      inb(0x61);
      r.ax = 0x0100;
      Intr(0x16, r);
    }
    InterruptWindow();
    const uint32_t after = PeekL(bda::kSegment, bda::kTicks);
    const uint64_t wall_us = MonotonicMicros() - t0;
    EXPECT_GE(after - before, 3u);
    EXPECT_LE(after - before, wall_us / 54925 + 1);
    EXPECT_EQ(static_cast<uint32_t>(g_1c_calls), after - before) << "each tick its own interrupt";
  }
}

// On a sped-up line a handler takes no time on the machine's clock, but one
// that waits inside itself for the clock to move still sees it move: here
// for the next tick, taken nested once the handler has set IF.
TEST_F(InterruptsTest, SpedUpHandlerThatWaitsForTheClockEnds) {
  MachineConfig config;
  config.line_speedup = 1000;
  ResetMachine(std::move(config));
  static bool waited;
  waited = false;
  SetVector(0x0C, [] {
    sti();
    const uint32_t start = PeekL(bda::kSegment, bda::kTicks);
    const uint64_t give_up = MonotonicMicros() + 2'000'000;
    while (PeekL(bda::kSegment, bda::kTicks) == start && MonotonicMicros() < give_up) InterruptWindow();
    waited = PeekL(bda::kSegment, bda::kTicks) != start;
    pic::SetLine(4, false);
    outb(pic::kCommandPort, pic::kEoi);
  });
  outb(pic::kMaskPort, 0xEE);  // IRQ 0 and 4
  pic::SetLine(4, true);
  InterruptWindow();
  EXPECT_TRUE(waited);
}

TEST_F(InterruptsTest, TickCountStartsAtTimeOfDay) {
  Registers r;
  r.ax = 0x2C00;
  Intr(0x21, r);
  double seconds = r.ch() * 3600.0 + r.cl() * 60.0 + r.dh();
  double ticks = PeekL(bda::kSegment, bda::kTicks);
  EXPECT_NEAR(ticks / 18.2065, seconds, 2.0);
}

TEST_F(InterruptsTest, HaltForReturnsWhenAnInterruptIsTaken) {
  Unmask(4);
  uint64_t t0 = MonotonicMicros();
  EXPECT_FALSE(HaltFor(20000));
  EXPECT_GE(MonotonicMicros() - t0, 20000u);
  pic::SetLine(4, true);
  EXPECT_TRUE(HaltFor(5000000));
  EXPECT_EQ(g_log.size(), 1u);
}

}  // namespace
