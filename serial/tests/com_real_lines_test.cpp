// The driver end to end over real line backends and real peers on 127.0.0.1:
// the virtual modem dialling an echo server, and a telnet call carrying
// every byte value.
#include <gtest/gtest.h>

#include "host/line_backends.h"
#include "host/tests/line_test_util.h"
#include "platform/cpu.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "serial/com_driver.h"

namespace serial {
namespace {

class ComRealLine : public ::testing::Test {
 protected:
  void Boot(const host::LineSpec& line_spec) {
    pc::MachineConfig config;
    std::string error;
    config.com[0] = host::MakeLineBackend(line_spec, {}, error);
    ASSERT_TRUE(config.com[0]) << error;
    config.line_speedup = 50;
    pc::ResetMachine(std::move(config));
    ComInit(1024, 1024, 0, 0, 0);
    ASSERT_TRUE(ComOpen(1, 9600, 'N', 8, 1));
  }
  void TearDown() override {
    pc::ResetMachine();
  }
  // Reads until text has come (or about timeout_s); returns what came.
  static std::string ReadUntil(const std::string& text, int timeout_s = 5) {
    std::string got;
    uint64_t end = pc::MonotonicMicros() + static_cast<uint64_t>(timeout_s) * 1'000'000;
    while (got.find(text) == std::string::npos && pc::MonotonicMicros() < end) {
      uint16_t w;
      ComGetByteWait(1, w);
      if (w < 256) got += static_cast<char>(w);
    }
    return got;
  }
};

TEST_F(ComRealLine, ModemDialsCarriesBytesAndHangsUpOnDtr) {
  host::testing::Peer peer("echo");
  Boot({"modem", ""});
  EXPECT_FALSE(ComCarrier());
  ComPutString("ATZ\r");
  EXPECT_NE(ReadUntil("OK\r\n").find("ATZ\r\r\nOK\r\n"), std::string::npos);
  ComPutString("ATE0 DT127.0.0.1:" + std::to_string(peer.port) + "\r");
  ASSERT_NE(ReadUntil("CONNECT 9600\r\n").find("CONNECT 9600\r\n"), std::string::npos);
  pc::HaltFor(10000);
  EXPECT_TRUE(ComCarrier());
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  ComPutString(all);
  std::string back = ReadUntil(all);
  EXPECT_EQ(back, all);
  // The terminal's DTR hang-up: MCR to 0, a pause, the line set again.
  pc::outb(static_cast<uint16_t>(ComBaseAddress() + 4), 0);
  pc::Delay(100);
  ComSetLine(1, 9600, 'N', 8, 1);
  // The modem's NO CARRIER came while OUT2 was off and the re-arming
  // discarded it, as on the PC; the modem is back in command mode.
  pc::HaltFor(10000);
  EXPECT_FALSE(ComCarrier());
  ComPutString("AT\r");
  EXPECT_NE(ReadUntil("OK\r\n").find("OK\r\n"), std::string::npos);
  EXPECT_EQ(peer.WaitFor("EOF", 5000), "EOF 256");
}

TEST_F(ComRealLine, TelnetCallIsEightBitClean) {
  host::testing::Peer peer("telnet");
  Boot({"telnet", "127.0.0.1:" + std::to_string(peer.port)});
  uint64_t end = pc::MonotonicMicros() + 5'000'000;
  while (!ComCarrier() && pc::MonotonicMicros() < end) pc::HaltFor(10000);
  ASSERT_TRUE(ComCarrier());
  pc::Delay(200);  // the options settle
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  ComPutString(all);
  EXPECT_EQ(ReadUntil(all), all);
}

}  // namespace
}  // namespace serial
