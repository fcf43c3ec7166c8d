// The serial driver on the emulated UART, at register level and through a
// test line playing the far end.
#include "serial/com_driver.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/memory.h"
#include "platform/pic.h"
#include "platform/tests/own_time.h"
#include "serial/tests/com_test_machine.h"

namespace serial {
namespace {

using testing::ComMachine;

class ComDriver : public ComMachine {};

void OpenCom1(int32_t speed = 115000, char parity = 'N', int data = 8, int stop = 1) {
  ComInit(1024, 1024, 0, 0, 0);
  ASSERT_TRUE(ComOpen(1, speed, parity, data, stop));
}

void Dummy() {}

TEST_F(ComDriver, OpenWithoutUartFailsAndHooksNothing) {
  pc::SetVector(0x0B, Dummy);
  ComInit(1024, 1024, 0, 0, 0);
  uint8_t mask = pc::pic::Mask();
  EXPECT_FALSE(ComOpen(2, 9600, 'N', 8, 1));  // COM2: nothing at 0x2F8
  EXPECT_FALSE(ComIsOpen());
  EXPECT_EQ(pc::GetVector(0x0B), Dummy);
  EXPECT_EQ(pc::pic::Mask(), mask);
}

TEST_F(ComDriver, OpenHooksArmsAndRemoveGivesBack) {
  pc::SetVector(0x0C, Dummy);
  ComInit(1024, 1024, 0, 0, 0);
  Trace();
  ASSERT_TRUE(ComOpen(7, 9600, 'N', 8, 1));  // clamped to COM4
  EXPECT_EQ(ComCurrentPort(), 4);
  EXPECT_EQ(ComBaseAddress(), 0x2E8);
  ASSERT_TRUE(ComOpen(1, 9600, 'N', 8, 1));
  EXPECT_EQ(pc::GetVector(0x0C), ComInterrupt);
  EXPECT_EQ(pc::pic::Mask() & 0x10, 0);
  EXPECT_EQ(pc::ComUart(1)->Mcr() & 0x0B, 0x0B);
  EXPECT_TRUE(Line().Dtr());
  EXPECT_TRUE(Line().Rts());
  // The arming ends with IER = 0x0F and an EOI.
  auto ier = Writes(0x3F9);
  ASSERT_FALSE(ier.empty());
  EXPECT_EQ(ier.back().value, 0x0F);
  EXPECT_EQ(Writes(0x20).back().value, 0x20);

  struct Case {
    bool drop_dtr;
    uint8_t mcr;
  };
  for (Case c : {Case{false, 1}, Case{true, 0}}) {
    ASSERT_TRUE(ComOpen(1, 9600, 'N', 8, 1));
    ComRemove(c.drop_dtr);
    EXPECT_FALSE(ComIsOpen());
    EXPECT_EQ(pc::ComUart(1)->Mcr(), c.mcr);
    EXPECT_EQ(Line().Dtr(), !c.drop_dtr);
    EXPECT_EQ(pc::GetVector(0x0C), Dummy);
    EXPECT_NE(pc::pic::Mask() & 0x10, 0);
  }
}

TEST_F(ComDriver, SetLineProgramsDivisorAndLineControl) {
  struct Case {
    int32_t speed;
    char parity;
    int data, stop;
    uint32_t speed_kept;
    uint16_t divisor;
    uint8_t lcr;
    size_t divisor_writes;  // BIOS alone: 1; BIOS and the direct step: 2
  };
  const Case cases[] = {
      {19200, 'N', 8, 1, 19200, 6, 0x03, 2},
      {57600, 'N', 8, 1, 57600, 2, 0x03, 2},
      {115000, 'N', 8, 1, 115000, 1, 0x03, 2},
      {38400, 'e', 7, 1, 38400, 3, 0x1A, 2},
      {9600, 'N', 8, 1, 9600, 12, 0x03, 1},
      {2400, 'O', 7, 2, 2400, 48, 0x0E, 1},
      {300, 'N', 5, 1, 300, 384, 0x00, 1},
      {50, 'N', 8, 1, 110, 1047, 0x03, 1},
      {200000, 'N', 8, 1, 115000, 1, 0x03, 2},
      {9600, 'm', 8, 1, 9600, 12, 0x2B, 1},
      {9600, 'M', 8, 2, 9600, 12, 0x2F, 1},
      {19200, 'S', 7, 1, 19200, 6, 0x3A, 2},
      {9600, 'N', 9, 1, 9600, 12, 0x03, 1},  // a bad data bit count means 8
  };
  OpenCom1(9600);
  for (const Case& c : cases) {
    Trace();
    ComSetLine(1, c.speed, c.parity, c.data, c.stop);
    pc::SetPortTrace({});
    std::string name = std::to_string(c.speed) + c.parity + std::to_string(c.data) + std::to_string(c.stop);
    EXPECT_EQ(ComCurrentSpeed(), c.speed_kept) << name;
    EXPECT_EQ(pc::ComUart(1)->Divisor(), c.divisor) << name;
    EXPECT_EQ(pc::ComUart(1)->Lcr(), c.lcr) << name;
    size_t divisor_writes = 0;
    bool dlab = false;
    for (const Access& a : trace_) {
      if (a.write && a.port == 0x3FB) dlab = a.value & 0x80;
      if (a.write && a.port == 0x3F8 && dlab) ++divisor_writes;
    }
    EXPECT_EQ(divisor_writes, c.divisor_writes) << name;
  }
  // The line itself was told (the last case: 9600 8N1).
  EXPECT_EQ(Line().Format().bps, 9600u);
  EXPECT_EQ(Line().Format().data_bits, 8);
  EXPECT_EQ(Line().Format().parity, 'N');
}

// While the divisor latch is switched in, offset 0 is no longer RBR: a
// handler taking a byte then would read the latch, leave data ready set and
// never see its UART quiet again. Both the BIOS and the driver's own step
// hold interrupts off until RBR is back.
TEST_F(ComDriver, BytesArrivingWhileTheDivisorIsSetWaitUntilRbrIsBack) {
  OpenCom1(9600);
  for (int32_t speed : {9600, 19200, 115000}) {
    bool dlab = false;
    int rbr_reads_under_dlab = 0;
    pc::SetPortTrace([&](bool write, uint16_t port, uint8_t value) {
      if (write && port == 0x3FB) {
        dlab = value & 0x80;
        if (dlab) Line().Push('x');  // a byte the next window could deliver
      }
      // A handler stuck on the latch would loop here for ever: end it.
      if (!write && port == 0x3F8 && dlab && ++rbr_reads_under_dlab > 100)
        throw std::runtime_error("the handler read the divisor latch as RBR");
    });
    EXPECT_NO_THROW(ComSetLine(1, speed, 'N', 8, 1)) << speed;
    pc::SetPortTrace({});
    EXPECT_EQ(rbr_reads_under_dlab, 0) << speed;
    // Whatever the arming cleared away, reception goes on.
    Feed("after");
    const std::string got = Drain();
    EXPECT_EQ(got.substr(got.find_first_not_of('x')), "after") << speed;
  }
}

TEST_F(ComDriver, XonXoffBytesAreFlowControlOnlyWhenEnabled) {
  for (bool xon : {false, true}) {
    ComXonFlow = xon;
    OpenCom1();
    Feed("a\x13" "b\x11" "c");
    EXPECT_EQ(Drain(), xon ? "abc" : "a\x13" "b\x11" "c") << xon;
    ComClose();
  }
}

TEST_F(ComDriver, LineTrafficCountsEveryByteBothWaysAcrossReinit) {
  ComXonFlow = true;
  OpenCom1();
  Feed("ab\x13" "c\x11");  // flow control bytes came over the line too
  ComPutString("xyz");
  ASSERT_TRUE(WaitSent(3));
  pc::HaltFor(2000);
  EXPECT_EQ(ComLineTraffic().received, 5u);
  EXPECT_EQ(ComLineTraffic().sent, 3u);
  // A transfer's re-initialisation keeps the count going.
  ComInit(2048, 2048, 0, 0, 0);
  OpenCom1();
  Feed("de");
  EXPECT_EQ(ComLineTraffic().received, 7u);
  EXPECT_EQ(ComLineTraffic().sent, 3u);
}

TEST_F(ComDriver, RemoteXoffHoldsTransmission) {
  ComXonFlow = true;
  OpenCom1();
  Feed("\x13");
  ComPutString("held");
  pc::HaltFor(20000);
  EXPECT_EQ(Line().Sent(), "");
  Feed("\x11");
  ASSERT_TRUE(WaitSent(4));
  EXPECT_EQ(Line().Sent(), "held");
}

TEST_F(ComDriver, XoffAtThresholdsAndXonWhenDrained) {
  ComXonFlow = true;
  ComSetXonHook(ComPutByte);
  OpenCom1();
  std::string block(764, 'x');
  Feed(block);
  pc::HaltFor(5000);
  EXPECT_EQ(Line().Sent(), "") << "764 waiting";
  Feed("x");  // 765
  ASSERT_TRUE(WaitSent(1));
  EXPECT_EQ(Line().TakeSent(), "\x13");
  Feed(std::string(152, 'x'));  // 917
  pc::HaltFor(5000);
  EXPECT_EQ(Line().Sent(), "") << "917 waiting";
  Feed("x");  // exactly 918
  ASSERT_TRUE(WaitSent(1));
  EXPECT_EQ(Line().TakeSent(), "\x13");
  Feed("x");  // 919: no more
  pc::HaltFor(5000);
  EXPECT_EQ(Line().Sent(), "");
  uint8_t ch;
  while (ComReceiveCount() > 256) ComGetByte(ch);
  pc::HaltFor(5000);
  EXPECT_EQ(Line().Sent(), "") << "256 waiting";
  ComGetByte(ch);  // 255
  ASSERT_TRUE(WaitSent(1));
  EXPECT_EQ(Line().TakeSent(), "\x11");
}

TEST_F(ComDriver, FullRingDropsUntilNextReadAndCountsWhatItDropped) {
  OpenCom1();
  std::string bytes;
  for (int i = 0; i < 1030; ++i) bytes += static_cast<char>('A' + i % 26);
  Feed(bytes);
  EXPECT_EQ(ComReceiveCount(), 1023);
  EXPECT_NE(ComLineStatus() & 0x02, 0);
  EXPECT_EQ(ComLostBytes(), 7u);
  Feed("more");  // still dropped: the overflow has not been read yet
  EXPECT_EQ(ComLostBytes(), 11u);
  std::string got = Drain();
  EXPECT_EQ(got, bytes.substr(0, 1023));
  EXPECT_EQ(ComLineStatus() & 0x02, 0);
  Feed("next");
  EXPECT_EQ(Drain(), "next");
  // The count is the program's: new rings (a transfer's) keep it.
  ComInit(2048, 2048, 0, 0, 0);
  EXPECT_EQ(ComLostBytes(), 11u);
}

TEST_F(ComDriver, OverrunIntoAnEmptyRingDoesNotStopReception) {
  // Bytes come while the receive interrupt is off (as while a transfer
  // re-initialises the port): y overruns x in the UART, the ring is empty.
  // A reader that reads only what is ready must still get what follows.
  OpenCom1();
  pc::outb(0x3F9, 0x0E);
  Line().Push("xy");
  ASSERT_TRUE(RunUntil([&] { return ComLostBytes() == 1; }));
  EXPECT_NE(ComLineStatus() & 0x02, 0);
  EXPECT_FALSE(ComCharReady());
  pc::outb(0x3F9, 0x0F);
  pc::InterruptWindow();  // y is taken before more comes
  Feed("next");
  EXPECT_EQ(Drain(), "ynext");
  EXPECT_EQ(ComLostBytes(), 1u);
}

// With CTS/RTS the far end is held by RTS at the XOFF level: a stream much
// longer than the ring arrives whole while the program reads slowly.
TEST_F(ComDriver, CtsRtsFlowLowersRtsAtTheXoffLevelAndRaisesItAtTheXonLevel) {
  ComCtsFlow = true;
  Line().SetCts(true);
  OpenCom1();
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes += static_cast<char>(i % 251);
  Line().Push(bytes);
  ASSERT_TRUE(RunUntil([&] { return !Line().Rts(); }));
  EXPECT_GE(ComReceiveCount(), 765);
  EXPECT_GT(Line().Pending(), 0u) << "the far end holds the rest";
  std::string got;
  uint8_t ch;
  while (ComReceiveCount() > 256) {
    ASSERT_TRUE(ComGetByte(ch));
    got += static_cast<char>(ch);
  }
  EXPECT_FALSE(Line().Rts()) << "256 waiting";
  ASSERT_TRUE(ComGetByte(ch));  // 255: the XON level
  got += static_cast<char>(ch);
  EXPECT_TRUE(Line().Rts());
  ASSERT_TRUE(RunUntil([&] {
    while (ComGetByte(ch)) got += static_cast<char>(ch);
    return got.size() >= bytes.size();
  }));
  EXPECT_EQ(got, bytes);
  EXPECT_EQ(ComLostBytes(), 0u);
  EXPECT_EQ(pc::ComUart(1)->Mcr() & 0x0B, 0x0B);
}

TEST_F(ComDriver, CtsAndDsrFlowHoldTransmission) {
  struct Case {
    bool cts_flow, dsr_flow;
    void (host::TestLine::*drop)(bool);
  };
  const Case cases[] = {{true, false, &host::TestLine::SetCts}, {false, true, &host::TestLine::SetDsr}};
  for (const Case& c : cases) {
    ComCtsFlow = c.cts_flow;
    ComDsrFlow = c.dsr_flow;
    Line().SetLines({true, true, false, true});
    OpenCom1();
    (Line().*c.drop)(false);
    pc::HaltFor(2000);
    ComPutString("wait");
    pc::HaltFor(20000);
    EXPECT_EQ(Line().Sent(), "") << c.cts_flow;
    (Line().*c.drop)(true);  // the modem status interrupt restarts transmission
    EXPECT_TRUE(WaitSent(4));
    EXPECT_EQ(Line().TakeSent(), "wait");
    ComClose();
  }
}

TEST_F(ComDriver, CarrierFollowsDcdUnlessIgnored) {
  OpenCom1();
  Line().SetDcd(false);
  pc::HaltFor(1000);
  EXPECT_FALSE(ComCarrier());
  EXPECT_TRUE(ComNoCarrier());
  Line().SetDcd(true);
  pc::HaltFor(1000);
  EXPECT_TRUE(ComCarrier());
  Line().SetDcd(false);
  ComIgnoreCarrier = true;
  pc::HaltFor(1000);
  EXPECT_TRUE(ComCarrier());
}

TEST_F(ComDriver, PutStringSendsEveryCharacterAsIsAndPurgeDropsWhatWaits) {
  ComCtsFlow = true;
  Line().SetLines({true, true, false, true});
  OpenCom1();
  ComPutString("~~~+++~~~ATH0\r");
  ComPutString("");
  ASSERT_TRUE(WaitSent(14));
  EXPECT_EQ(Line().TakeSent(), "~~~+++~~~ATH0\r");
  Line().SetCts(false);
  pc::HaltFor(2000);
  ComPutString("gone");
  ComPurgeOutput();
  Line().SetCts(true);
  ComPutString("kept");
  ASSERT_TRUE(WaitSent(4));
  pc::HaltFor(20000);
  EXPECT_EQ(Line().Sent(), "kept");
}

TEST_F(ComDriver, GetByteWait) {
  OpenCom1();
  uint16_t w = 0;
  Feed("z");
  uint64_t own = pctest::OwnMicros();
  ComGetByteWait(0, w);  // 0 would be the longest wait; a waiting byte returns at once
  EXPECT_EQ(w, 'z');
  EXPECT_LT(pctest::OwnMicros() - own, 1'000'000u);
  uint64_t start = pc::MonotonicMicros();
  ComGetByteWait(1, w);
  EXPECT_EQ(w, 256);
  EXPECT_GE(pc::MonotonicMicros() - start, 1'000'000u);  // 1024 units of a millisecond
  Line().Push("late");
  ComGetByteWait(1, w);
  EXPECT_EQ(w, 'l');
}

TEST_F(ComDriver, BreakHoldsLcrBit6ForTheBreakLength) {
  OpenCom1(9600);
  ComBreakLength = 30;  // 300 ms; the terminal's 500 means 5 s
  uint8_t lcr = pc::ComUart(1)->Lcr();
  uint64_t start = pc::MonotonicMicros();
  ComSendBreak();
  uint64_t held = pc::MonotonicMicros() - start;
  EXPECT_GE(held, 300'000u);
  EXPECT_EQ(Line().Breaks(), 1);
  EXPECT_FALSE(Line().BreakOn());
  EXPECT_EQ(pc::ComUart(1)->Lcr(), lcr);
}

TEST_F(ComDriver, PurgeInputWaitsOneCharacterTimePerByte) {
  struct Case {
    int32_t speed;
    uint64_t ms_per_byte;
  };
  for (Case c : {Case{2400, 4}, Case{19200, 3}}) {
    OpenCom1(c.speed);
    Feed("12345");
    uint64_t start = pc::MonotonicMicros();
    ComPurgeInput();
    uint64_t took = pc::MonotonicMicros() - start;
    EXPECT_FALSE(ComCharReady());
    EXPECT_GE(took, 6 * c.ms_per_byte * 1000) << c.speed;  // five bytes and the empty take
    ComClose();
  }
}

TEST_F(ComDriver, PurgeInputEndsAgainstAnEndlessStream) {
  Boot(1);  // a real 115200 line: a byte every 87 us, the purge takes one per 3 ms
  ComInit(16, 16, 0, 0, 0);
  ASSERT_TRUE(ComOpen(1, 115000, 'N', 8, 1));
  Line().Push(std::string(100000, 'x'));  // nine seconds of stream
  ComPurgeInput();                        // returns after one ringful of takes
  EXPECT_GT(Line().Pending(), 50000u);
}

TEST_F(ComDriver, BiosPortTable) {
  pc::PokeW(0x40, 4, 0);
  pc::PokeW(0x40, 6, 0x2E8);
  EXPECT_FALSE(ComBiosHasPort(3));
  EXPECT_FALSE(ComBiosHasPort(4));  // never, whatever the table says
  EXPECT_TRUE(ComBiosHasPort(1));
  ComInit(1024, 1024, 0, 0, 0);
  ComSetPortAddress(3, -1, -1);
  EXPECT_EQ(pc::PeekW(0x40, 4), 0x3E8);
  EXPECT_TRUE(ComBiosHasPort(3));
  ComSetPortAddress(5, 0x100, 5);  // ignored
  ComSetPortAddress(0, 0x100, 5);
  EXPECT_EQ(pc::PeekW(0x40, 6), 0x2E8);
  ComSetPortAddress(4, 0x3E8, 4);  // COM4 moved onto COM3's UART
  ASSERT_TRUE(ComOpen(4, 9600, 'N', 8, 1));
  EXPECT_EQ(ComBaseAddress(), 0x3E8);
  ComPutString("via 3");
  EXPECT_TRUE(WaitSent(5, 3));
}

TEST_F(ComDriver, InitDefaultsAndLevels) {
  ComXonFlow = true;
  ComInit(0, 0, 0, 0, 0);  // 4096: XOFF at 3069
  ASSERT_TRUE(ComOpen(1, 115000, 'N', 8, 1));
  Feed(std::string(3068, 'x'));
  pc::HaltFor(5000);
  EXPECT_EQ(Line().Sent(), "");
  Feed("x");
  EXPECT_TRUE(WaitSent(1));
  ComInit(64, 64, 10, 20, 5);  // explicit levels; closes the open port first
  EXPECT_FALSE(ComIsOpen());
  ASSERT_TRUE(ComOpen(1, 115000, 'N', 8, 1));
  Line().TakeSent();
  Feed(std::string(10, 'x'));
  EXPECT_TRUE(WaitSent(1));
  EXPECT_EQ(Line().TakeSent(), "\x13");
}

// Reached from the exit chain; added before ComOpen, so it runs after the
// driver's own exit procedure.
void ReportPortAtExit() {
  bool released = !ComIsOpen() && pc::GetVector(0x0C) != ComInterrupt && (pc::pic::Mask() & 0x10);
  fprintf(stderr, released ? "port released\n" : "port still hooked\n");
}

TEST_F(ComDriver, PortIsReleasedOnEveryWayOut) {
  EXPECT_EXIT(
      {
        pc::AddExitProc(ReportPortAtExit);
        OpenCom1();
        pc::Terminate(3);
      },
      ::testing::ExitedWithCode(3), "port released");
}

}  // namespace
}  // namespace serial
