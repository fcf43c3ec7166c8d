// The XModem port layer on the emulated UART: taking the port from the
// serial driver and giving it back, the rings, and the timed read.
#include "transfer/xport.h"

#include <stdexcept>

#include "platform/pic.h"
#include "platform/runtime.h"
#include "platform/ports.h"
#include "platform/uart.h"
#include "transfer/tests/xmodem_test_support.h"

namespace tolvan {
namespace {

using XPortTest = testing::MachineFixture;

TEST_F(XPortTest, TakesTheUartAndHandsEverythingBack) {
  const uint8_t ier = pc::inb(0x3F9), mcr = pc::inb(0x3FC);
  const uint8_t other_bits = static_cast<uint8_t>(pc::pic::Mask() & ~0x10);
  const pc::InterruptHandler driver = pc::GetVector(0x0C);
  EXPECT_EQ(pc::pic::Mask() & 0x10, 0);  // the driver has IRQ 4 unmasked

  ASSERT_EQ(XPortOpen(1), 0);
  EXPECT_EQ(XPortOpen(1), 3);
  EXPECT_EQ(pc::GetVector(0x0C), &XPortInterrupt);
  EXPECT_EQ(pc::inb(0x3F9), 0x01);                  // received data only
  EXPECT_EQ(pc::inb(0x3FC), (mcr & 0x01) | 0x0A);   // DTR as found, RTS, OUT2
  EXPECT_EQ(pc::inb(0x3FB), 0x03);
  EXPECT_TRUE(XPortCarrier());
  // Another IRQ masked meanwhile stays masked: only IRQ 4's bit goes back.
  pc::outb(0x21, pc::inb(0x21) | 0x80);
  XPortClose();
  EXPECT_EQ(pc::GetVector(0x0C), driver);
  EXPECT_EQ(pc::inb(0x3F9), ier);
  EXPECT_EQ(pc::inb(0x3FC), mcr);
  EXPECT_EQ(pc::pic::Mask(), other_bits | 0x80);
  EXPECT_FALSE(XPortCarrier());
  XPortClose();  // closed: nothing happens

  // The driver has its port again.
  line_->Push("ok");
  uint16_t w = 0;
  std::string got;
  for (int i = 0; i < 2; ++i) {
    serial::ComGetByteWait(2, w);
    got += static_cast<char>(w);
  }
  EXPECT_EQ(got, "ok");
}

// A program that ends during a transfer (here with a runtime error) hands
// the UART back to the driver before the driver releases it in turn.
uint8_t g_driver_ier = 0;
void ReportHandBack() {
  std::fprintf(stderr, "vector %s, IER %s\n", pc::GetVector(0x0C) == &serial::ComInterrupt ? "driver" : "other",
               pc::inb(0x3F9) == g_driver_ier ? "as found" : "changed");
}

TEST_F(XPortTest, ExitChainHandsThePortBack) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        pc::AddExitProc(ReportHandBack);  // runs after XPortClose, before the driver's release
        g_driver_ier = pc::inb(0x3F9);
        XPortOpen(1);
        pc::rt::RunError(101);
      },
      ::testing::ExitedWithCode(101), "vector driver, IER as found");
}

TEST_F(XPortTest, RefusesBadPortsAndMissingUarts) {
  EXPECT_EQ(XPortOpen(0), 1);
  EXPECT_EQ(XPortOpen(5), 1);
  EXPECT_EQ(XPortOpen(2), 2);  // COM2 is "none": the bus answers 0xFF
  EXPECT_FALSE(XPortIsOpen());
  // Closed: the byte operations do nothing and report empty.
  XPortPutByte('x');
  EXPECT_EQ(XPortGetByte(), 0);
  EXPECT_TRUE(XPortRxEmpty());
  EXPECT_TRUE(XPortTxEmpty());
  EXPECT_TRUE(XPortTxHasRoom());
}

TEST_F(XPortTest, SpeedAndFormat) {
  ASSERT_EQ(XPortOpen(1), 0);
  struct Case {
    uint32_t bps;
    uint16_t divisor;
  } speeds[] = {{9600, 12}, {115200, 1}, {57600, 2}, {1, 57600}};
  for (const Case& c : speeds) {
    XPortSetSpeed(c.bps);
    EXPECT_EQ(pc::ComUart(1)->Divisor(), c.divisor) << c.bps;
    EXPECT_EQ(pc::inb(0x3FB) & 0x80, 0);
  }
  struct Format {
    int parity, stop;
    uint8_t lcr;
  } formats[] = {{0, 1, 0x03}, {1, 1, 0x1A}, {2, 2, 0x0E}, {3, 1, 0x3A}, {4, 1, 0x2A}};
  for (const Format& f : formats) {
    XPortSetFormat(f.parity, f.stop);
    EXPECT_EQ(pc::inb(0x3FB), f.lcr);
  }
  pc::outb(0x3FB, 0x43);  // break on
  XPortSetFormat(0, 1);
  EXPECT_EQ(pc::inb(0x3FB), 0x43);
}

TEST_F(XPortTest, BytesArrivingWhileTheDivisorIsSetWaitUntilRbrIsBack) {
  ASSERT_EQ(XPortOpen(1), 0);
  bool dlab = false;
  int rbr_reads_under_dlab = 0;
  pc::SetPortTrace([&](bool write, uint16_t port, uint8_t value) {
    if (write && port == 0x3FB) {
      dlab = value & 0x80;
      if (dlab) line_->Push('x');  // a byte the next window could deliver
    }
    // A handler stuck on the latch would loop here for ever: end it.
    if (!write && port == 0x3F8 && dlab && ++rbr_reads_under_dlab > 100)
      throw std::runtime_error("the handler read the divisor latch as RBR");
  });
  for (uint32_t bps : {9600u, 19200u, 115200u}) EXPECT_NO_THROW(XPortSetSpeed(bps)) << bps;
  pc::SetPortTrace({});
  EXPECT_EQ(rbr_reads_under_dlab, 0);
}

TEST_F(XPortTest, ReceiveRingKeeps128AndTransmitKeepsOrder) {
  ASSERT_EQ(XPortOpen(1), 0);
  const std::string in = testing::TestData(200);
  const uint32_t before = XPortLineTraffic().received;
  line_->Push(in);
  // Nobody reads while the 200 bytes arrive: the ring keeps the first 128.
  const uint64_t give_up = pc::MonotonicMicros() + 10'000'000;
  while (XPortLineTraffic().received - before < in.size() && pc::MonotonicMicros() < give_up) pc::HaltFor(10'000);
  std::string got;
  while (!XPortRxEmpty()) got += static_cast<char>(XPortGetByte());
  EXPECT_EQ(got, in.substr(0, 128));

  const std::string out = testing::TestData(100, 2);
  line_->TakeSent();
  for (char c : out) XPortPutByte(static_cast<uint8_t>(c));
  while (!XPortTxEmpty()) pc::HaltFor(100000);
  pc::Delay(5);
  EXPECT_EQ(line_->TakeSent(), out);
}

TEST_F(XPortTest, TimedReadWaitsOnTheTimeOfDay) {
  ASSERT_EQ(XPortOpen(1), 0);
  uint8_t b = 0x55;
  // A waiting byte comes at once.
  line_->Push('A');
  pc::Delay(10);
  EXPECT_FALSE(XPortReadTimed(10, b, clock_));
  EXPECT_EQ(b, 'A');
  // Silence: the wait ends when the seconds value reaches the target,
  // between n - 1 and n seconds after the call.
  struct Start {
    double at;  // seconds of the day
    int n;
    double waited;
  } starts[] = {{12 * 3600 + 30.0, 10, 10}, {12 * 3600 + 55.5, 10, 9.5}, {86399.0, 3, 3}};
  for (const Start& s : starts) {
    testing::TestClock clock(s.at);
    b = 0x55;
    EXPECT_TRUE(XPortReadTimed(s.n, b, clock));
    EXPECT_DOUBLE_EQ(clock.Now() - s.at, s.waited) << s.at;
    EXPECT_EQ(b, 0x55);  // left as it was
  }
  // A byte during the wait ends it.
  line_->on_byte = nullptr;
  const double before = clock_.Now();
  pc::Delay(1);
  line_->Push('B');
  EXPECT_FALSE(XPortReadTimed(30, b, clock_));
  EXPECT_EQ(b, 'B');
  EXPECT_EQ(clock_.Now(), before);
  // The carrier lost during the wait ends it at the next tick.
  testing::TestClock clock(12 * 3600 + 30.0);
  clock.while_waiting = [this] { line_->SetDcd(false); };
  b = 0x55;
  EXPECT_TRUE(XPortReadTimed(10, b, clock));
  EXPECT_NEAR(clock.Now() - (12 * 3600 + 30.0), testing::TestClock::kTickSeconds, 1e-6);
  EXPECT_EQ(b, 0x55);
}

TEST_F(XPortTest, TimedReadOnDosTime) {
  ASSERT_EQ(XPortOpen(1), 0);
  XmodemClock& dos = XmodemDosClock();
  const XmodemTime start = dos.TimeOfDay();
  const uint64_t t0 = pc::MonotonicMicros();
  uint8_t b = 0x55;
  EXPECT_TRUE(XPortReadTimed(2, b, dos));
  // A busy host can only make the wait end late.
  EXPECT_GE(pc::MonotonicMicros() - t0, 900'000u);
  EXPECT_GE((dos.TimeOfDay().second - start.second + 60) % 60, 2);
  EXPECT_EQ(b, 0x55);
}

}  // namespace
}  // namespace tolvan
