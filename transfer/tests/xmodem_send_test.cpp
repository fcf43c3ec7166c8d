// Our XModem sender against a scripted receiver: block sizes and padding,
// the check the receiver asks for, NAKs, timeouts, cancel and the ends.
#include "transfer/tests/xmodem_peers.h"
#include "transfer/xmodem.h"

namespace tolvan {
namespace {

using namespace xmodem;
using testing::RemoteReceiver;

class XmodemSendTest : public testing::MachineFixture {
 protected:
  // Sends a file of data from an open port; the receiver starts with start.
  uint8_t Send(RemoteReceiver& remote, const std::string& data, bool crc, bool one_k, const std::string& start) {
    (void)remote;
    testing::WriteFile(dir_ / "OUT.BIN", data);
    EXPECT_EQ(XPortOpen(1), 0);
    line_->Push(start);
    return XmodemSend("OUT.BIN", crc, one_k, clock_);
  }
  static std::string Padded(const std::string& data, size_t to) {
    std::string s = data;
    s.resize((data.size() + to - 1) / to * to, static_cast<char>(kSub));
    return s;
  }
};

TEST_F(XmodemSendTest, BlockSizesPaddingAndTheCheckTheReceiverAsksFor) {
  struct Case {
    const char* what;
    size_t size;
    bool crc, one_k;
    std::string start;   // what the receiver sends to start
    bool receiver_crc;   // the check it then expects
    std::string headers;  // SOH/STX of each block
  } cases[] = {
      {"empty file: straight to EOT", 0, true, true, "C", true, ""},
      {"130 bytes with 1K: two short blocks", 130, true, true, "C", true, "\x01\x01"},
      {"2100 bytes with 1K: 1K while 1024 remain", 2100, true, true, "C", true, "\x02\x02\x01"},
      {"a NAK gets checksum blocks, 1K stays 1K", 2100, true, true, "\x15", false, "\x02\x02\x01"},
      {"CRC asked of a checksum sender is ignored", 300, false, false, "C\x15", false, "\x01\x01\x01"},
      {"CRC without 1K", 1024, true, false, "C", true, std::string(8, '\x01')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RemoteReceiver remote(*line_, c.receiver_crc);
    const std::string data = testing::TestData(c.size);
    EXPECT_EQ(Send(remote, data, c.crc, c.one_k, c.start), kXmodemComplete);
    std::string headers;
    uint8_t expect_number = 1;
    for (const auto& b : remote.blocks) {
      headers += static_cast<char>(b.header);
      EXPECT_TRUE(b.check_ok);
      EXPECT_EQ(b.number, expect_number);
      EXPECT_EQ(b.complement, 255 - expect_number++);
    }
    EXPECT_EQ(headers, c.headers);
    EXPECT_EQ(remote.accepted, Padded(data, 128));
    EXPECT_EQ(remote.eots, 1);
    XPortClose();
  }
}

TEST_F(XmodemSendTest, NaksAndSilenceRepeatTheBlockAndAreCounted) {
  RemoteReceiver remote(*line_, true);
  // Block 1: NAK, NAK, ACK. Block 2: silence once, then ACK.
  remote.reply = [](int n, uint8_t) { return std::string(n < 2 ? "\x15" : n == 3 ? "" : "\x06"); };
  const std::string data = testing::TestData(200);
  EXPECT_EQ(Send(remote, data, true, false, "C"), kXmodemComplete);
  ASSERT_EQ(remote.blocks.size(), 5u);
  EXPECT_EQ(remote.blocks[2].number, 1);
  EXPECT_EQ(remote.blocks[3].number, 2);
  EXPECT_EQ(remote.blocks[4].number, 2);
  EXPECT_EQ(remote.accepted, Padded(data, 128));
  // The window (inside from screen column 9, row 6): two NAKs in all, none
  // on the last block; two blocks, 256 bytes acknowledged.
  EXPECT_EQ(screen_.Text(26, 40, 15), "2              ");  // Error count
  EXPECT_EQ(screen_.Text(56, 60, 13), "0    ");             // Block Errors
  EXPECT_EQ(screen_.Text(56, 60, 11), "2    ");             // Current Block
  EXPECT_EQ(screen_.Text(26, 30, 11), "256  ");             // Bytes Sent
}

TEST_F(XmodemSendTest, CancelTimeoutsAndLostCarrier) {
  // A hang-up comes while the sender waits for the answer to the second
  // block, or to the EOT; the block is not sent again into the dead line.
  using HangUp = bool (*)(const RemoteReceiver&);
  const HangUp never = nullptr;
  const HangUp after_second = [](const RemoteReceiver& r) { return r.blocks.size() == 2; };
  const HangUp after_eot = [](const RemoteReceiver& r) { return r.eots >= 1; };
  struct Case {
    const char* what;
    std::string start;
    std::function<std::string(int, uint8_t)> reply;
    std::string eot_reply;
    HangUp hang_up;
    uint8_t result;
  } cases[] = {
      {"two CAN in a row cancel", "C", [](int n, uint8_t) { return std::string(n == 0 ? "\x06" : "\x18\x18"); },
       "\x06", never, kXmodemRemoteCancel},
      {"a single CAN is forgotten", "C", [](int n, uint8_t) { return std::string(n == 0 ? "\x18\x06" : "\x06"); },
       "\x06", never, kXmodemComplete},
      {"no receiver within 30 s", "", nullptr, "\x06", never, kXmodemTimeouts},
      {"an EOT nobody answers", "C", nullptr, "", never, kXmodemTimeouts},
      {"carrier lost after a block", "C", [](int n, uint8_t) { return std::string(n == 1 ? "" : "\x06"); }, "\x06",
       after_second, kXmodemNoCarrier},
      {"carrier lost after the EOT", "C", nullptr, "", after_eot, kXmodemNoCarrier},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    line_->SetDcd(true);
    RemoteReceiver remote(*line_, true);
    remote.eot_reply = c.eot_reply;
    remote.reply = [&](int n, uint8_t number) { return c.reply ? c.reply(n, number) : std::string("\x06"); };
    clock_.while_waiting = [&] {
      if (c.hang_up && c.hang_up(remote)) line_->SetDcd(false);
    };
    line_->TakeSent();
    EXPECT_EQ(Send(remote, testing::TestData(300), true, false, c.start), c.result);
    if (c.result == kXmodemTimeouts && c.start.empty()) {
      pc::Delay(20);  // the last byte leaves the UART
      EXPECT_EQ(line_->Sent(), "\x18\x18");
    }
    if (c.hang_up == after_second) {
      EXPECT_EQ(remote.blocks.size(), 2u);
    }
    XPortClose();
  }
  clock_.while_waiting = nullptr;
}

TEST_F(XmodemSendTest, RefusesWithoutFileOrCarrierAndStopsOnAKey) {
  ASSERT_EQ(XPortOpen(1), 0);
  EXPECT_EQ(XmodemSend("", true, false, clock_), kXmodemFileError);
  EXPECT_EQ(XmodemSend("MISSING.BIN", true, false, clock_), kXmodemFileError);
  line_->SetDcd(false);
  EXPECT_EQ(XmodemSend("MISSING.BIN", true, false, clock_), kXmodemNoCarrier);
  line_->SetDcd(true);
  XPortClose();

  RemoteReceiver remote(*line_, true);
  remote.reply = [&](int, uint8_t) {
    screen_.Type("q");
    return std::string();  // silence: the sender would repeat the block for ever
  };
  EXPECT_EQ(Send(remote, testing::TestData(300), true, false, "C"), kXmodemOperatorAbort);
}

}  // namespace
}  // namespace tolvan
