// The UART model: registers, interrupt causes and their clearing, modem
// lines, loopback, line timing in both directions, overrun, delivery of a
// backlog, and the BIOS serial initialisation that programs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/bios.h"
#include "platform/cpu.h"
#include "platform/machine.h"
#include "platform/pic.h"
#include "platform/ports.h"
#include "platform/tests/test_support.h"
#include "platform/uart.h"

namespace {

using namespace pc;

constexpr uint16_t kBase = 0x3F8;
uint16_t Reg(uint16_t offset) { return static_cast<uint16_t>(kBase + offset); }

std::string g_received;
std::vector<uint8_t> g_causes;
int g_interrupts = 0;

// A driver-like handler: drains every cause, then EOI.
void DrainingHandler() {
  ++g_interrupts;
  for (;;) {
    uint8_t iir = inb(Reg(uart::kIir));
    if (iir & 1) break;
    g_causes.push_back(iir);
    switch (iir & 6) {
      case 4:
        g_received += static_cast<char>(inb(Reg(uart::kRbrThr)));
        break;
      case 6:
        inb(Reg(uart::kLsr));
        break;
      case 0:
        g_causes.push_back(inb(Reg(uart::kMsr)));
        break;
      default:
        break;
    }
  }
  outb(pic::kCommandPort, pic::kEoi);
}

// Takes one byte per interrupt, as a minimal handler does.
void OneByteHandler() {
  ++g_interrupts;
  if ((inb(Reg(uart::kIir)) & 7) == 4) g_received += static_cast<char>(inb(Reg(uart::kRbrThr)));
  outb(pic::kCommandPort, pic::kEoi);
}

class UartTest : public ::testing::Test {
 protected:
  void Boot(unsigned speedup = 1, std::initializer_list<int> ports = {1, 3}) {
    lines_ = pctest::BootWithLines(ports, speedup);
    line_ = lines_.com[1];
    // The chip itself, whatever MCR says: a far end that ignores RTS.
    for (host::TestLine* line : lines_.com)
      if (line) line->HonourRts(false);
    g_received.clear();
    g_causes.clear();
    g_interrupts = 0;
  }
  void SetUp() override { Boot(); }
  void SetDivisor(uint16_t divisor, uint8_t lcr = 0x03) {
    outb(Reg(uart::kLcr), 0x80);
    outb(Reg(uart::kRbrThr), static_cast<uint8_t>(divisor));
    outb(Reg(uart::kIer), static_cast<uint8_t>(divisor >> 8));
    outb(Reg(uart::kLcr), lcr);
  }
  void InstallHandler(InterruptHandler handler, uint8_t ier) {
    SetVector(0x0C, handler);
    outb(Reg(uart::kMcr), 0x0B);
    outb(Reg(uart::kIer), ier);
    outb(pic::kMaskPort, static_cast<uint8_t>(inb(pic::kMaskPort) & ~0x10));
  }
  bool WaitFor(const std::function<bool()>& done, uint32_t max_ms = 5000) {
    uint64_t end = MonotonicMicros() + max_ms * 1000ull;
    while (!done()) {
      if (MonotonicMicros() > end) return false;
      HaltFor(1000);
    }
    return true;
  }
  pctest::Lines lines_;
  host::TestLine* line_ = nullptr;
};

TEST_F(UartTest, DivisorLatchScratchAndLineFormat) {
  struct Case {
    uint16_t divisor;
    uint8_t lcr;
    uint32_t bps;
    int data;
    char parity;
    int stop;
  };
  const Case cases[] = {
      {48, 0x03, 2400, 8, 'N', 1}, {12, 0x1A, 9600, 7, 'E', 1}, {1, 0x0A, 115200, 7, 'O', 1},
      {6, 0x2A, 19200, 7, 'M', 1}, {3, 0x3A, 38400, 7, 'S', 1}, {2, 0x07, 57600, 8, 'N', 2},
      {384, 0x00, 300, 5, 'N', 1},
  };
  for (const Case& c : cases) {
    SetDivisor(c.divisor, c.lcr);
    EXPECT_EQ(line_->Format().bps, c.bps);
    EXPECT_EQ(line_->Format().data_bits, c.data);
    EXPECT_EQ(line_->Format().parity, c.parity);
    EXPECT_EQ(line_->Format().stop_bits, c.stop);
    outb(Reg(uart::kLcr), static_cast<uint8_t>(c.lcr | 0x80));
    EXPECT_EQ(inb(Reg(0)) | (inb(Reg(1)) << 8), c.divisor);
    outb(Reg(uart::kLcr), c.lcr);
  }
  outb(Reg(uart::kIer), 0xFF);
  EXPECT_EQ(inb(Reg(uart::kIer)), 0x0F);
  outb(Reg(uart::kScratch), 0x5A);
  EXPECT_EQ(inb(Reg(uart::kScratch)), 0x5A);
}

TEST_F(UartTest, ControlLinesAndBreakReachTheBackend) {
  outb(Reg(uart::kMcr), 0x03);
  EXPECT_TRUE(line_->Dtr());
  EXPECT_TRUE(line_->Rts());
  outb(Reg(uart::kMcr), 0x01);
  EXPECT_TRUE(line_->Dtr());
  EXPECT_FALSE(line_->Rts());
  outb(Reg(uart::kLcr), 0x43);
  EXPECT_TRUE(line_->BreakOn());
  outb(Reg(uart::kLcr), 0x03);
  EXPECT_FALSE(line_->BreakOn());
  EXPECT_EQ(line_->Breaks(), 1);
}

TEST_F(UartTest, InterruptCausesInPriorityOrderAndHowEachClears) {
  line_->SetDcd(true);
  line_->Push("AB");
  Delay(5);  // 9600 bps: B arrives while A is unread and overruns it
  outb(Reg(uart::kMcr), 0x08);
  outb(Reg(uart::kIer), 0x0F);  // enabling THRE while it is empty raises it
  struct Step {
    uint8_t iir;
    uint16_t clear_reg;
    uint8_t value;
  };
  const Step steps[] = {
      {0x06, uart::kLsr, 0x63},     // overrun: line status first; LSR shows OE, DR, THRE, TEMT
      {0x04, uart::kRbrThr, 'B'},   // then received data
      {0x02, uart::kIir, 0x02},     // THRE, cleared by reading IIR itself
      {0x00, uart::kMsr, 0x88},     // modem status: DCD came up
  };
  for (const Step& s : steps) {
    EXPECT_EQ(inb(Reg(uart::kIir)) & 0x0F, s.iir);
    EXPECT_TRUE(pic::Requests() & 0x10);
    if (s.clear_reg != uart::kIir) {
      EXPECT_EQ(inb(Reg(s.clear_reg)), s.value);
    }
  }
  EXPECT_EQ(inb(Reg(uart::kIir)), 0x01);
  EXPECT_FALSE(pic::Requests() & 0x10);
  EXPECT_EQ(inb(Reg(uart::kLsr)), 0x60) << "errors were cleared by the first read";
  EXPECT_EQ(inb(Reg(uart::kMsr)), 0x80) << "deltas were cleared by the first read";
}

TEST_F(UartTest, Out2GatesTheInterruptLine) {
  outb(Reg(uart::kIer), 0x02);
  EXPECT_EQ(inb(Reg(uart::kIir)) & 0x0F, 0x02) << "the cause is pending in the chip";
  outb(Reg(uart::kIer), 0x00);
  outb(Reg(uart::kIer), 0x02);
  EXPECT_FALSE(pic::Requests() & 0x10) << "without OUT2 the PIC sees nothing";
  outb(Reg(uart::kMcr), 0x08);
  EXPECT_TRUE(pic::Requests() & 0x10);
}

TEST_F(UartTest, SharedIrqLineStaysUpWhileEitherUartWantsService) {
  const uint16_t com3 = 0x3E8;
  for (uint16_t base : {kBase, com3}) {
    outb(static_cast<uint16_t>(base + uart::kMcr), 0x08);
    outb(static_cast<uint16_t>(base + uart::kIer), 0x02);
  }
  EXPECT_TRUE(pic::Requests() & 0x10);
  inb(Reg(uart::kIir));  // COM1's THRE cause cleared
  EXPECT_TRUE(pic::Requests() & 0x10) << "COM3 still holds the line";
  inb(static_cast<uint16_t>(com3 + uart::kIir));
  EXPECT_FALSE(pic::Requests() & 0x10);
}

TEST_F(UartTest, TransmitTakesOneByteTimePerByte) {
  // 9600 bps 8N1: 1.04 ms per byte.
  uint64_t t0 = MonotonicMicros();
  for (char c : std::string("hello")) {
    outb(Reg(uart::kRbrThr), static_cast<uint8_t>(c));
    EXPECT_EQ(inb(Reg(uart::kLsr)) & 0x60, 0) << "THRE and TEMT clear while the byte is sent";
    ASSERT_TRUE(WaitFor([] { return (inb(Reg(uart::kLsr)) & 0x20) != 0; }));
  }
  uint64_t elapsed = MonotonicMicros() - t0;
  EXPECT_EQ(line_->Sent(), "hello");
  EXPECT_GE(elapsed, 5 * 1041u);
}

TEST_F(UartTest, ReceiveOneByteTimeApartPulledOnlyWhenDueAndOverrun) {
  // 300 bps: 33 ms per byte. What must hold before the next byte is due is
  // only seen when the host let the test run meanwhile; an attempt it
  // stalled for a byte time or more shows nothing and is made again.
  constexpr uint16_t kDivisor = 384;
  constexpr uint64_t kByteUs = 33'333;
  bool seen = false;
  for (int attempt = 0; attempt < 50 && !seen; ++attempt) {
    Boot();
    SetDivisor(kDivisor);
    line_->Push("xyz");
    uint64_t t0 = MonotonicMicros();
    InterruptWindow();
    uint8_t lsr_first = inb(Reg(uart::kLsr));
    size_t pending = line_->Pending();
    uint8_t first = inb(Reg(uart::kRbrThr));
    uint8_t lsr_after = inb(Reg(uart::kLsr));
    if (MonotonicMicros() - t0 >= kByteUs) continue;
    seen = true;
    EXPECT_EQ(lsr_first & 1, 1) << "the first byte of a burst is there at once";
    EXPECT_EQ(pending, 2u) << "later bytes stay in the backend until due";
    EXPECT_EQ(first, 'x');
    EXPECT_EQ(lsr_after & 1, 0) << "the next byte is a byte time away";
  }
  ASSERT_TRUE(seen) << "the host never left the test one byte time to look";
  ASSERT_TRUE(WaitFor([] { return (inb(Reg(uart::kLsr)) & 1) != 0; }));
  EXPECT_EQ(inb(Reg(uart::kRbrThr)), 'y');
  ASSERT_TRUE(WaitFor([] { return (inb(Reg(uart::kLsr)) & 1) != 0; }));
  Delay(3 * kByteUs / 1000);  // z stays unread; nothing more comes to overrun it
  EXPECT_EQ(inb(Reg(uart::kLsr)), 0x61);
  line_->Push("12");
  ASSERT_TRUE(WaitFor([this] { return line_->Pending() == 0; }));
  Delay(3 * kByteUs / 1000);  // 1 overruns z, then 2 overruns 1
  EXPECT_EQ(inb(Reg(uart::kLsr)), 0x63);
  EXPECT_EQ(inb(Reg(uart::kRbrThr)), '2');
  EXPECT_EQ(inb(Reg(uart::kLsr)), 0x60);
}

TEST_F(UartTest, IdleLineIsNotAskedForBytesAtEveryWindow) {
  InterruptWindow();
  int calls = line_->ReceiveCalls();
  uint64_t t0 = MonotonicMicros();
  for (int i = 0; i < 200000; ++i) InterruptWindow();
  uint64_t ms = (MonotonicMicros() - t0) / 1000;
  EXPECT_LE(line_->ReceiveCalls() - calls, static_cast<int>(ms) + 2) << "at most once per periodic pass";
  line_->Push("k");
  InterruptWindow();
  EXPECT_EQ(inb(Reg(uart::kLsr)) & 1, 1) << "a test line's push is seen at the next window";
}

// Every byte with an interrupt of its own, also where the line is sped up
// so far that each is due before the handler has taken the last.
TEST_F(UartTest, InterruptDrivenReceiveTakesEveryByteWithItsOwnInterrupt) {
  for (unsigned speedup : {100u, 1000000u}) {
    SCOPED_TRACE(speedup);
    Boot(speedup);
    SetDivisor(1);
    std::string data;
    for (int i = 0; i < 3000; ++i) data += static_cast<char>(i * 7);
    InstallHandler(DrainingHandler, 0x01);
    line_->Push(data);
    ASSERT_TRUE(WaitFor([&] { return g_received.size() >= data.size(); }));
    EXPECT_EQ(g_received, data);
    EXPECT_EQ(g_interrupts, 3000);
    EXPECT_EQ(g_causes, std::vector<uint8_t>(3000, 0x04));
    EXPECT_EQ(inb(Reg(uart::kLsr)) & 0x02, 0) << "no overrun";
  }
}

// What the UART sent reaches the far end whole and in order by the next
// wait, also where the line is sped up and bytes go out together.
TEST_F(UartTest, SentBytesReachTheFarEndByTheNextWait) {
  for (unsigned speedup : {1u, 1000000u}) {
    SCOPED_TRACE(speedup);
    Boot(speedup);
    SetDivisor(1);
    const std::string data = speedup == 1 ? "abc" : std::string(3000, 'x') + "end";
    const uint64_t give_up = MonotonicMicros() + 5'000'000;
    for (char c : data) {  // a polling driver: LSR until THRE
      while (!(inb(Reg(uart::kLsr)) & 0x20) && MonotonicMicros() < give_up) {
      }
      outb(Reg(uart::kRbrThr), static_cast<uint8_t>(c));
    }
    ASSERT_TRUE(WaitFor([] { return (inb(Reg(uart::kLsr)) & 0x40) != 0; }));
    HaltFor(100);
    EXPECT_EQ(line_->Sent(), data);
  }
}

TEST_F(UartTest, BacklogIsDeliveredAtTheNextWindowOneInterruptPerByte) {
  // 9600 bps: 1.04 ms per byte. The first window takes one byte only when
  // the host ran it within a byte time; an attempt stalled longer is made again.
  constexpr uint64_t kByteUs = 1042;
  bool seen = false;
  for (int attempt = 0; attempt < 50 && !seen; ++attempt) {
    Boot();
    SetDivisor(12);
    InstallHandler(OneByteHandler, 0x01);
    line_->Push(std::string(40, 'q'));
    uint64_t t0 = MonotonicMicros();
    InterruptWindow();
    size_t first = g_received.size();
    if (MonotonicMicros() - t0 >= kByteUs) continue;
    seen = true;
    EXPECT_EQ(first, 1u);
  }
  ASSERT_TRUE(seen) << "the host never left the test one byte time to look";
  uint64_t until = MonotonicMicros() + 45 * kByteUs;
  while (MonotonicMicros() < until) {
  }  // the program computes without a window while the other 39 arrive
  InterruptWindow();
  EXPECT_EQ(g_received, std::string(40, 'q'));
  EXPECT_EQ(g_interrupts, 40);
  EXPECT_EQ(inb(Reg(uart::kLsr)) & 0x02, 0);
}

TEST_F(UartTest, HandlerThatNeverReadsLosesBytesToOverrun) {
  SetDivisor(1);
  InstallHandler([] { outb(pic::kCommandPort, pic::kEoi); }, 0x01);
  line_->Push("abc");
  Delay(2);
  EXPECT_EQ(inb(Reg(uart::kLsr)) & 0x03, 0x03);
  EXPECT_EQ(inb(Reg(uart::kRbrThr)), 'c');
}

TEST_F(UartTest, CarrierChangesGiveModemStatusInterrupts) {
  InstallHandler(DrainingHandler, 0x08);
  line_->SetDcd(true);
  InterruptWindow();
  EXPECT_EQ(g_causes, (std::vector<uint8_t>{0x00, 0x88}));
  g_causes.clear();
  line_->SetCts(true);
  line_->SetRi(true);
  InterruptWindow();
  EXPECT_EQ(g_causes, (std::vector<uint8_t>{0x00, 0xD1}));
  g_causes.clear();
  line_->SetRi(false);
  line_->SetDcd(false);
  InterruptWindow();
  EXPECT_EQ(g_causes, (std::vector<uint8_t>{0x00, 0x1C})) << "carrier drop and the ring's trailing edge";
}

TEST_F(UartTest, LoopbackTurnsTransmitterIntoReceiver) {
  outb(Reg(uart::kMcr), 0x13);  // loopback with DTR and RTS
  EXPECT_FALSE(line_->Dtr()) << "outputs are inactive in loopback";
  EXPECT_EQ(inb(Reg(uart::kMsr)) & 0xF0, 0x30) << "RTS -> CTS, DTR -> DSR";
  line_->Push("!");
  outb(Reg(uart::kRbrThr), 'L');
  Delay(3);
  EXPECT_EQ(inb(Reg(uart::kRbrThr)), 'L');
  EXPECT_EQ(line_->Sent(), "");
  outb(Reg(uart::kMcr), 0x03);
  EXPECT_TRUE(line_->Dtr());
  Delay(3);
  EXPECT_EQ(inb(Reg(uart::kRbrThr)), '!') << "the line is connected again";
}

// The registers answer the same whether the bus reaches them inline or
// through the device (as it does while a trace is set): each scenario runs
// both ways and every value the handler and the program read is compared.
std::vector<std::pair<uint16_t, uint8_t>> g_reads;
uint8_t LoggedIn(uint16_t port) {
  const uint8_t value = inb(port);
  g_reads.emplace_back(port, value);
  return value;
}
void LoggedDrain(uint16_t base, bool toggle_thre) {
  for (;;) {
    const uint8_t iir = LoggedIn(static_cast<uint16_t>(base + uart::kIir));
    if (iir & 1) return;
    const uint16_t ier = static_cast<uint16_t>(base + uart::kIer);
    switch (iir & 6) {
      case 4:
        if (toggle_thre) outb(ier, static_cast<uint8_t>(LoggedIn(ier) | 0x02));
        LoggedIn(base);
        break;
      case 2:
        outb(ier, static_cast<uint8_t>(LoggedIn(ier) & ~0x02));
        break;
      case 6:
        LoggedIn(static_cast<uint16_t>(base + uart::kLsr));
        break;
      default:
        LoggedIn(static_cast<uint16_t>(base + uart::kMsr));
        break;
    }
  }
}
// As a driver's handler: the transmit interrupt enabled for every byte
// received and disabled again when there is nothing to send.
void LoggedDriverHandler() {
  sti();
  LoggedDrain(kBase, true);
  outb(pic::kCommandPort, pic::kEoi);
}
void LoggedSharedHandler() {
  LoggedDrain(kBase, false);
  LoggedDrain(0x3E8, false);
  outb(pic::kCommandPort, pic::kEoi);
}
// An interrupt-driven sender: a byte for every THRE until g_send is out,
// then the transmit interrupt off; LSR read before and after each write.
std::string g_send;
size_t g_send_at = 0;
void LoggedSendHandler() {
  sti();
  for (;;) {
    const uint8_t iir = LoggedIn(Reg(uart::kIir));
    if (iir & 1) break;
    if ((iir & 6) != 2) {
      LoggedIn(Reg((iir & 6) == 4 ? uart::kRbrThr : uart::kLsr));
      continue;
    }
    LoggedIn(Reg(uart::kLsr));
    if (g_send_at < g_send.size()) {
      outb(Reg(uart::kRbrThr), static_cast<uint8_t>(g_send[g_send_at++]));
    } else {
      outb(Reg(uart::kIer), static_cast<uint8_t>(LoggedIn(Reg(uart::kIer)) & ~0x02));
    }
    LoggedIn(Reg(uart::kLsr));
  }
  outb(pic::kCommandPort, pic::kEoi);
}
void LogInService() {
  outb(pic::kCommandPort, 0x0B);  // OCW3: read ISR
  LoggedIn(pic::kCommandPort);
  outb(pic::kCommandPort, 0x0A);
}

TEST_F(UartTest, InlineRegistersAnswerAsTheDeviceDoes) {
  struct Scenario {
    const char* name;
    std::function<void()> run;
    unsigned speedup = 1;
  };
  const Scenario scenarios[] = {
      {"receive with the transmit interrupt toggled",
       [this] {
         SetDivisor(1);
         InstallHandler(LoggedDriverHandler, 0x0F);
         line_->Push("hello");
         ASSERT_TRUE(WaitFor([] { return g_reads.size() >= 30; }));
         Delay(2);
         LogInService();
       }},
      {"overrun of a handler that never reads",
       [this] {
         SetDivisor(1);
         InstallHandler([] { outb(pic::kCommandPort, pic::kEoi); }, 0x01);
         line_->Push("abc");
         Delay(2);
         for (uint16_t reg : {uart::kLsr, uart::kIir, uart::kRbrThr, uart::kLsr, uart::kIir}) LoggedIn(Reg(reg));
       }},
      {"carrier up and lost, CTS and DSR changes",
       [this] {
         InstallHandler(LoggedDriverHandler, 0x0B);
         line_->SetDcd(true);
         InterruptWindow();
         line_->SetCts(true);
         line_->SetDsr(true);
         InterruptWindow();
         line_->SetCts(false);
         line_->SetDcd(false);
         InterruptWindow();
         LogInService();
       }},
      {"a byte arriving while interrupts are off",
       [this] {
         SetDivisor(1);
         InstallHandler(LoggedDriverHandler, 0x01);
         cli();
         line_->Push("c");
         Delay(2);
         LoggedIn(Reg(uart::kLsr));
         LoggedIn(Reg(uart::kIir));
         sti();
         InterruptWindow();
         LogInService();
       }},
      {"COM1 and COM3 sharing IRQ 4",
       [this] {
         SetDivisor(1);
         outb(0x3E8 + uart::kLcr, 0x80);
         outb(0x3E8 + uart::kRbrThr, 1);
         outb(0x3E8 + uart::kIer, 0);
         outb(0x3E8 + uart::kLcr, 0x03);
         outb(0x3E8 + uart::kMcr, 0x08);
         outb(0x3E8 + uart::kIer, 0x01);
         InstallHandler(LoggedSharedHandler, 0x01);
         lines_.com[3]->Push("33");
         line_->Push("11");
         ASSERT_TRUE(WaitFor([this] { return line_->Pending() == 0 && lines_.com[3]->Pending() == 0; }));
         Delay(2);
         LoggedIn(Reg(uart::kLsr));
         LoggedIn(0x3E8 + uart::kLsr);
         LogInService();
       }},
      {"a sped-up send while the program waits",
       [this] {
         SetDivisor(1);
         g_send.clear();
         for (int i = 0; i < 700; ++i) g_send += static_cast<char>(i * 13);
         g_send_at = 0;
         InstallHandler(LoggedSendHandler, 0x02);
         ASSERT_TRUE(WaitFor([] { return g_send_at == g_send.size() && (inb(Reg(uart::kLsr)) & 0x40); }));
         HaltFor(100);
         EXPECT_EQ(line_->Sent(), g_send);
         LoggedIn(Reg(uart::kIer));
         LogInService();
       },
       1000000},
  };
  for (const Scenario& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    std::vector<std::pair<uint16_t, uint8_t>> reads[2];
    for (bool traced : {false, true}) {
      Boot(scenario.speedup);
      g_reads.clear();
      if (traced) SetPortTrace([](bool, uint16_t, uint8_t) {});
      scenario.run();
      SetPortTrace({});
      reads[traced] = g_reads;
    }
    EXPECT_FALSE(reads[0].empty());
    EXPECT_EQ(reads[0], reads[1]);
  }
}

// A sped-up interrupt-driven send, each THRE answered at once while the
// program waits: never faster than the line, one interrupt per byte.
TEST_F(UartTest, InterruptDrivenSendTakesAByteTimePerByteAtASpeedUp) {
  for (unsigned speedup : {100u, 1000u}) {
    SCOPED_TRACE(speedup);
    Boot(speedup);
    SetDivisor(1);
    g_send = std::string(2000, 'y');
    g_send_at = 0;
    g_reads.clear();
    const uint64_t start_us = MonotonicMicros();
    InstallHandler(LoggedSendHandler, 0x02);
    ASSERT_TRUE(WaitFor([] { return g_send_at == g_send.size() && (inb(Reg(uart::kLsr)) & 0x40); }));
    const double byte_us = 10 / 115200.0 / speedup * 1e6;
    EXPECT_GE(static_cast<double>(MonotonicMicros() - start_us), (g_send.size() - 1) * byte_us);
    const auto thre = std::count(g_reads.begin(), g_reads.end(), std::make_pair(Reg(uart::kIir), uint8_t{0x02}));
    EXPECT_EQ(thre, static_cast<long>(g_send.size()) + 1) << "a THRE for every byte and one with nothing left";
    HaltFor(100);
    EXPECT_EQ(line_->Sent(), g_send);
  }
}

// COM2 (IRQ 3), written once from COM1's handler while COM1's bytes end
// right after its handler: COM2's THRE is seen within the next bytes, not
// once COM1's run of bytes ends.
constexpr uint16_t kCom2 = 0x2F8;
constexpr size_t kCom2WriteAt = 100;
bool g_com2_written = false;
size_t g_com2_thre_at = 0;  // COM1's bytes sent when COM2's THRE was seen
void SendBesideCom2Handler() {
  sti();
  for (;;) {
    const uint8_t iir = inb(Reg(uart::kIir));
    if (iir & 1) break;
    if ((iir & 6) != 2) {
      inb(Reg((iir & 6) == 4 ? uart::kRbrThr : uart::kLsr));
      continue;
    }
    if (g_send_at == kCom2WriteAt && !g_com2_written) {
      outb(kCom2 + uart::kRbrThr, 'z');
      g_com2_written = true;
    } else if (g_com2_written && g_com2_thre_at == 0 && (inb(kCom2 + uart::kLsr) & 0x20)) {
      g_com2_thre_at = g_send_at;
    }
    if (g_send_at < g_send.size()) {
      outb(Reg(uart::kRbrThr), static_cast<uint8_t>(g_send[g_send_at++]));
    } else {
      outb(Reg(uart::kIer), static_cast<uint8_t>(inb(Reg(uart::kIer)) & ~0x02));
    }
  }
  outb(pic::kCommandPort, pic::kEoi);
}

TEST_F(UartTest, AnotherUartsByteEndsOnTimeWhileOneSendsAtASpeedUp) {
  for (unsigned speedup : {10000u, 1000000u}) {
    SCOPED_TRACE(speedup);
    Boot(speedup, {1, 2});
    SetDivisor(1);
    outb(kCom2 + uart::kLcr, 0x80);
    outb(kCom2 + uart::kRbrThr, 1);
    outb(kCom2 + uart::kIer, 0);
    outb(kCom2 + uart::kLcr, 0x03);
    g_send = std::string(600, 'y');
    g_send_at = 0;
    g_com2_written = false;
    g_com2_thre_at = 0;
    InstallHandler(SendBesideCom2Handler, 0x02);
    ASSERT_TRUE(WaitFor([] { return g_send_at == g_send.size() && (inb(Reg(uart::kLsr)) & 0x40); }));
    // The two lines have the same byte time: COM2's byte has ended by the
    // time COM1 has sent two more.
    EXPECT_GT(g_com2_thre_at, kCom2WriteAt);
    EXPECT_LE(g_com2_thre_at, kCom2WriteAt + 2);
    HaltFor(100);
    EXPECT_EQ(line_->Sent(), g_send);
    EXPECT_EQ(lines_.com[2]->Sent(), "z");
  }
}

TEST_F(UartTest, BiosSerialInitProgramsTheTablePort) {
  struct Case {
    uint8_t code;
    uint16_t divisor;
    uint8_t lcr;
  };
  const Case cases[] = {
      {0x03, 1047, 0x03}, {0x23, 768, 0x03}, {0x43, 384, 0x03}, {0x63, 192, 0x03},
      {0x83, 96, 0x03},   {0xA3, 48, 0x03},  {0xC3, 24, 0x03},  {0xE3, 12, 0x03},
      {0xFB, 12, 0x1B},   {0xEA, 12, 0x0A},  {0xE7, 12, 0x07},  {0xF3, 12, 0x13},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<uint16_t, uint8_t>> writes;
    SetPortTrace([&](bool is_write, uint16_t port, uint8_t value) {
      if (is_write) writes.emplace_back(port, value);
    });
    Registers r;
    r.ax = c.code;
    r.dx = 0;
    Intr(0x14, r);
    SetPortTrace({});
    std::vector<std::pair<uint16_t, uint8_t>> expected = {
        {0x3FB, 0x80},
        {0x3F8, static_cast<uint8_t>(c.divisor)},
        {0x3F9, static_cast<uint8_t>(c.divisor >> 8)},
        {0x3FB, c.lcr}};
    EXPECT_EQ(writes, expected) << std::hex << int(c.code);
    EXPECT_EQ(ComUart(1)->Divisor(), c.divisor);
    EXPECT_EQ(r.ah() & 0x60, 0x60) << "returns the line status";
  }
  Registers r;
  r.ax = 0x00E3;
  r.dx = 2;  // the table lists COM1 and COM3 only
  Intr(0x14, r);
  EXPECT_EQ(r.ax, 0x8000);
  EXPECT_EQ(bios::SerialInit(1, 0xE3) & 0x6000, 0x6000) << "index 1 is COM3 here";
  EXPECT_EQ(ComUart(3)->Divisor(), 12);
}

}  // namespace
