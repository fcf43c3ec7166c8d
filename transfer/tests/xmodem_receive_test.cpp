// Our XModem receiver against a scripted sender: the start and its
// fallback, repeated and damaged blocks, the EOT exchange, the error limit,
// cancel, lost carrier and a key.
#include "transfer/tests/xmodem_peers.h"
#include "transfer/xmodem.h"

namespace tolvan {
namespace {

using namespace xmodem;
using testing::RemoteSender;

// Runs XmodemReceive over the simulated line while a RemoteSender answers from the line's byte
// callback, so one call to Receive plays a whole transfer. A test sets up the sender, bends its
// plan or its shape to cause trouble, and then compares the result code, the bytes in IN.BIN, what
// the sender heard and sometimes the screen. Receive opens the port but leaves it open, so a test
// with several transfers calls XPortClose between them. Block indexes in plan and shape count from
// 0, while the numbers on the line start at 1.
class XmodemReceiveTest : public testing::MachineFixture {
 protected:
  uint8_t Receive(bool crc, bool one_k = false) {
    EXPECT_EQ(XPortOpen(1), 0);
    const uint8_t result = XmodemReceive("IN.BIN", crc, one_k, clock_);
    pc::Delay(20);  // the last answer leaves the UART
    return result;
  }
  std::string Got() { return testing::ReadFile(dir_ / "IN.BIN"); }
  static std::string Padded(const std::string& data, size_t to) {
    std::string s = data;
    // Rounds up to whole blocks: 2100 bytes become 17 * 128 = 2176 or 3 * 1024 = 3072. Data that
    // already fills its last block gets no padding.
    s.resize((data.size() + to - 1) / to * to, static_cast<char>(kSub));
    return s;
  }
  static size_t Count(const std::string& s, char c) { return static_cast<size_t>(std::count(s.begin(), s.end(), c)); }
};

TEST_F(XmodemReceiveTest, EveryVariantKeepsThePadding) {
  struct Case {
    const char* what;
    bool crc, one_k;
    size_t block;
    // True even in the checksum cases, so the check used there follows from the receiver's first
    // byte and not from a sender that knows no CRC.
    bool sender_takes_crc;
    char start;  // what the sender heard first
  } cases[] = {
      {"checksum", false, false, 128, true, '\x15'},
      {"CRC", true, false, 128, true, 'C'},
      {"1K blocks into a CRC receive", true, true, 1024, true, 'C'},
      {"1K blocks into a checksum receive", false, false, 1024, true, '\x15'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string data = testing::TestData(2100);
    RemoteSender remote(*line_, data, c.block, c.sender_takes_crc);
    EXPECT_EQ(Receive(c.crc, c.one_k), kXmodemComplete);
    EXPECT_EQ(Got(), Padded(data, c.block));
    ASSERT_FALSE(remote.heard.empty());
    EXPECT_EQ(remote.heard[0], c.start);
    // Blocks acknowledged, the first EOT refused, the second acknowledged.
    EXPECT_EQ(remote.heard.substr(remote.heard.size() - 2), "\x15\x06");
    // The sender sets done on an ACK that comes after its EOT, so this shows that the closing
    // exchange reached its end.
    EXPECT_TRUE(remote.done);
    EXPECT_EQ(screen_.Text(10, 29, 17), "End of Transmission.");
    XPortClose();
  }
}

TEST_F(XmodemReceiveTest, CrcAskedThreeTimesThenChecksum) {
  const std::string data = testing::TestData(300);
  // This sender ignores 'C' and starts at the first NAK, which forces the fallback.
  RemoteSender remote(*line_, data, 128, /*takes_crc=*/false);
  clock_.Advance(0.5);  // the waits end on whole seconds of the time of day
  const double t0 = clock_.Now();
  EXPECT_EQ(Receive(true), kXmodemComplete);
  const double waited = clock_.Now() - t0;
  EXPECT_EQ(remote.heard.substr(0, 4), "CCC\x15");
  EXPECT_GE(waited, 6.0);  // three waits of 2 to 3 seconds
  EXPECT_LE(waited, 9.0);
  EXPECT_EQ(Got(), Padded(data, 128));
  EXPECT_EQ(screen_.Text(56, 63, 8), "Checksum");
}

TEST_F(XmodemReceiveTest, RepeatsDamageAndOrder) {
  // Exactly three full blocks, so the file must equal data without any padding.
  const std::string data = testing::TestData(128 * 3);
  {
    SCOPED_TRACE("a repeated block is acknowledged and written once");
    RemoteSender remote(*line_, data, 128, true);
    // Index 1 goes out twice in succession, both times as block number 2, as if our ACK had been
    // lost.
    remote.plan = {0, 1, 1, 2};
    EXPECT_EQ(Receive(true), kXmodemComplete);
    EXPECT_EQ(Got(), data);
    EXPECT_EQ(Count(remote.heard, '\x06'), 5u);  // four blocks and the second EOT
    XPortClose();
  }
  {
    SCOPED_TRACE("a damaged block is refused and taken again");
    RemoteSender remote(*line_, data, 128, true);
    remote.shape = [](int block, int attempt, std::string bytes) {
      // Byte 40 is data byte 37, after the three header bytes. Attempt 0 alone is damaged, so the
      // repeat after our NAK passes the check.
      if (block == 1 && attempt == 0) bytes[40] ^= 0x20;
      return bytes;
    };
    EXPECT_EQ(Receive(true), kXmodemComplete);
    EXPECT_EQ(Got(), data);
    EXPECT_EQ(remote.heard.substr(0, 4), "C\x06\x15\x06");
    EXPECT_EQ(screen_.Text(26, 27, 15), "1 ");  // Error count
    XPortClose();
  }
  {
    SCOPED_TRACE("a block out of sequence ends it with two CAN");
    RemoteSender remote(*line_, data, 128, true);
    // Block number 3 follows number 1 where 2 is due. Block 1 is already written and stays in the
    // file.
    remote.plan = {0, 2};
    EXPECT_EQ(Receive(true), kXmodemOutOfSequence);
    EXPECT_EQ(remote.heard, "C\x06\x18\x18");
    EXPECT_EQ(Got(), data.substr(0, 128));
    XPortClose();
  }
}

TEST_F(XmodemReceiveTest, SilenceAfterAnEotOrABlock) {
  const std::string data = testing::TestData(256);
  {
    SCOPED_TRACE("no second EOT within 10 s: assumed complete, file kept");
    RemoteSender remote(*line_, data, 128, true);
    // The sender leaves our NAK to its first EOT unanswered, so the wait for the second one runs
    // out.
    remote.eots_to_send = 1;
    EXPECT_EQ(Receive(true), kXmodemSecondEotTimeout);
    EXPECT_EQ(Got(), data);
    XPortClose();
  }
  {
    SCOPED_TRACE("eleven silent waits: ten NAKs, then two CAN");
    RemoteSender remote(*line_, data, 128, true);
    // An empty string puts nothing on the line, and our NAKs bring the same silence again.
    remote.shape = [](int block, int, std::string bytes) { return block == 1 ? std::string() : bytes; };
    EXPECT_EQ(Receive(true), kXmodemTimeouts);
    EXPECT_EQ(remote.heard, "C\x06" + std::string(10, '\x15') + "\x18\x18");
    EXPECT_EQ(Got(), data.substr(0, 128));
    EXPECT_EQ(screen_.Text(56, 58, 13), "11 ");  // Block Errors
    XPortClose();
  }
  {
    SCOPED_TRACE("the count starts again at each block header");
    RemoteSender remote(*line_, data, 128, true);
    // Block 2 is cut short nine times (a header, then silence), then whole.
    remote.shape = [](int block, int attempt, std::string bytes) {
      // Attempts 0 to 8 give three header bytes and seven of data before the silence; attempt 9 is
      // whole.
      return block == 1 && attempt < 9 ? bytes.substr(0, 10) : bytes;
    };
    EXPECT_EQ(Receive(true), kXmodemComplete);
    EXPECT_EQ(Got(), data);
    XPortClose();
  }
}

TEST_F(XmodemReceiveTest, CancelCarrierAndKey) {
  const std::string data = testing::TestData(128 * 4);
  struct Case {
    const char* what;
    std::function<std::string(MachineFixture&, int)> second_block;  // what replaces block 2
    uint8_t result;
    const char* note;
  } cases[] = {
      {"two CAN from the sender", [](MachineFixture&, int) { return std::string("\x18\x18"); }, kXmodemRemoteCancel,
       "Xmodem Receive Cancelled."},
      {"carrier lost", nullptr, kXmodemNoCarrier, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The carrier case leaves DCD low, and a receive without carrier is refused at the start, so
    // it is raised before each transfer.
    line_->SetDcd(true);
    RemoteSender remote(*line_, data, 128, true);
    remote.shape = [&](int block, int attempt, std::string bytes) {
      if (block != 1) return bytes;
      // An empty second_block selects the carrier case below: DCD drops and 60 bytes of the block
      // still go out.
      if (c.second_block) return c.second_block(*this, attempt);
      line_->SetDcd(false);
      return bytes.substr(0, 60);
    };
    EXPECT_EQ(Receive(true), c.result);
    EXPECT_EQ(Got(), data.substr(0, 128));  // the part received is kept
    if (*c.note) {
      EXPECT_EQ(screen_.Text(10, 9 + static_cast<int>(strlen(c.note)), 17), c.note);
    }
    XPortClose();
  }
  line_->SetDcd(true);
  RemoteSender remote(*line_, data, 128, true);
  remote.shape = [&](int block, int, std::string bytes) {
    if (block == 1) {
      // The key is pressed from inside the sender's callback, so it arrives when block 1 is done
      // and the receiver is waiting for the next.
      screen_.Type("q");
      return std::string();
    }
    return bytes;
  };
  EXPECT_EQ(Receive(true), kXmodemOperatorAbort);
  EXPECT_EQ(remote.heard.substr(remote.heard.size() - 2), "\x18\x18");
}

TEST_F(XmodemReceiveTest, HangUpWhileTheRestOfABlockIsAwaitedEndsItAtOnce) {
  // The sender stops 60 bytes into block 2 and the line drops while we
  // wait for more: no NAK goes into the dead line, no further wait is made.
  const std::string data = testing::TestData(128 * 3);
  RemoteSender remote(*line_, data, 128, true);
  remote.shape = [](int block, int, std::string bytes) { return block == 1 ? bytes.substr(0, 60) : bytes; };
  // Block 1 is 3 + 128 + 2 = 133 bytes, then come 60 of block 2. The count is taken relative to
  // the traffic before the transfer.
  const uint32_t all_sent = XPortLineTraffic().received + 133 + 60;
  double hung_up_at = -1;
  clock_.while_waiting = [&] {
    // Drops the carrier once, and not before the last byte has arrived, so that the receiver is
    // already waiting for the rest of the block.
    if (hung_up_at < 0 && XPortLineTraffic().received == all_sent) {
      line_->SetDcd(false);
      hung_up_at = clock_.Now();
    }
  };
  EXPECT_EQ(Receive(true), kXmodemNoCarrier);
  // Without this the time check below could compare against the -1 that stands for no hang-up.
  ASSERT_GE(hung_up_at, 0);
  // The receiver may use one clock tick to notice the loss; sitting out the block's timeout would
  // take far longer.
  EXPECT_NEAR(clock_.Now() - hung_up_at, testing::TestClock::kTickSeconds, 1e-6);
  EXPECT_EQ(remote.heard, "C\x06");
  EXPECT_EQ(Got(), data.substr(0, 128));
}

TEST_F(XmodemReceiveTest, RefusesWithoutNameOrCarrier) {
  // Opened directly, because the three refused calls share one open port.
  ASSERT_EQ(XPortOpen(1), 0);
  EXPECT_EQ(XmodemReceive("", true, false, clock_), kXmodemFileError);
  EXPECT_EQ(XmodemReceive("NO\\SUCH\\DIR\\IN.BIN", true, false, clock_), kXmodemFileError);
  line_->SetDcd(false);
  EXPECT_EQ(XmodemReceive("IN.BIN", true, false, clock_), kXmodemNoCarrier);
  // The name was usable in the last call, so a refusal for lack of carrier must not leave an empty
  // file behind.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "IN.BIN"));
}

}  // namespace
}  // namespace tolvan
