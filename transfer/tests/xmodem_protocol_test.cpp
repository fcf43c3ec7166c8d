// Block checks, the block layout, the receiver's state machine with its
// retry policy and the sender's, without a line.
#include <gtest/gtest.h>

#include <string>

#include "transfer/xmodem_crc.h"
#include "transfer/xmodem_protocol.h"

namespace tolvan {
namespace {

using namespace xmodem;
using Event = XmodemReceiveMachine::Event;

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

TEST(XmodemCrc, MatchesCrc16XmodemAndTheNibbleTable) {
  struct Case {
    std::string data;
    uint16_t crc;
  } cases[] = {
      {"", 0x0000}, {"123456789", 0x31C3}, {"A", 0x58E5}, {std::string(128, '\x1A'), 0},
  };
  // The last one: computed bit by bit here, as the definition reads.
  auto bitwise = [](const std::string& s) {
    uint16_t c = 0;
    for (unsigned char b : s) {
      c ^= static_cast<uint16_t>(b << 8);
      for (int i = 0; i < 8; ++i) c = static_cast<uint16_t>(c & 0x8000 ? (c << 1) ^ 0x1021 : c << 1);
    }
    return c;
  };
  cases[3].crc = bitwise(cases[3].data);
  for (const Case& c : cases) EXPECT_EQ(XmodemCrcOf(Bytes(c.data), c.data.size()), c.crc) << c.data;
  for (int k = 0; k < 16; ++k) EXPECT_EQ(kXmodemCrcTable[k], k * 0x1081);
  EXPECT_EQ(XmodemSumOf(Bytes("\xFF\x02"), 2), 1);
}

TEST(XmodemBlock, HeaderDataAndCheckInOrder) {
  const std::string data(128, 'x');
  const std::vector<uint8_t> crc_block = XmodemBlock(255, Bytes(data), 128, true);
  ASSERT_EQ(crc_block.size(), 3u + 128 + 2);
  EXPECT_EQ(crc_block[0], kSoh);
  EXPECT_EQ(crc_block[1], 255);
  EXPECT_EQ(crc_block[2], 0);
  const uint16_t crc = XmodemCrcOf(Bytes(data), 128);
  EXPECT_EQ(crc_block[131], crc >> 8);
  EXPECT_EQ(crc_block[132], crc & 0xFF);

  const std::string big(1024, 'y');
  const std::vector<uint8_t> sum_block = XmodemBlock(7, Bytes(big), 1024, false);
  ASSERT_EQ(sum_block.size(), 3u + 1024 + 1);
  EXPECT_EQ(sum_block[0], kStx);
  EXPECT_EQ(sum_block[2], 248);
  EXPECT_EQ(sum_block.back(), XmodemSumOf(Bytes(big), 1024));
}

// Feeds bytes and gives the events that were not kNone.
std::vector<Event> Feed(XmodemReceiveMachine& m, const std::vector<uint8_t>& bytes) {
  std::vector<Event> events;
  for (uint8_t b : bytes) {
    const Event e = m.Feed(b);
    if (e != Event::kNone) events.push_back(e);
  }
  return events;
}

std::vector<uint8_t> Block(uint8_t n, char fill, bool crc, size_t size = 128) {
  const std::string data(size, fill);
  return XmodemBlock(n, Bytes(data), size, crc);
}

TEST(XmodemReceiveMachine, GoodRepeatedAndOutOfSequenceBlocks) {
  for (bool crc : {true, false}) {
    XmodemReceiveMachine m(crc);
    EXPECT_EQ(Feed(m, Block(1, 'a', crc)), std::vector<Event>{Event::kGoodBlock});
    EXPECT_FALSE(m.duplicate());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.data()), m.size()), std::string(128, 'a'));
    // The same block again: a duplicate, accepted whatever its check.
    std::vector<uint8_t> again = Block(1, 'a', crc);
    again.back() ^= 0xFF;
    EXPECT_EQ(Feed(m, again), std::vector<Event>{Event::kGoodBlock});
    EXPECT_TRUE(m.duplicate());
    // 1K blocks are taken in every mode.
    EXPECT_EQ(Feed(m, Block(2, 'b', crc, 1024)), std::vector<Event>{Event::kGoodBlock});
    EXPECT_EQ(m.size(), 1024u);
    // A corrupted new block is a bad check.
    std::vector<uint8_t> bad = Block(3, 'c', crc);
    bad[50] ^= 1;
    EXPECT_EQ(Feed(m, bad), std::vector<Event>{Event::kBadCheck});
    EXPECT_EQ(m.last_good(), 2);
    // Block 5 after 2: out of sequence, and the machine stops.
    EXPECT_EQ(Feed(m, Block(5, 'e', crc)), std::vector<Event>{Event::kOutOfSequence});
    EXPECT_EQ(m.state(), XmodemReceiveMachine::State::kAbort);
  }
}

TEST(XmodemReceiveMachine, HeaderTrafficEotCanAndNoise) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::vector<Event> events;
  } cases[] = {
      {"EOT twice ends", {kEot, kEot}, {Event::kFirstEot, Event::kEnd}},
      {"noise between EOTs restarts the count", {kEot, 'x', kEot}, {Event::kFirstEot, Event::kFirstEot}},
      {"two CAN cancel", {kCan, kCan}, {Event::kCancelled}},
      {"a single CAN is forgotten", {kCan, 'x', kCan, 'y'}, {}},
      {"a block number without its complement is dropped", {kSoh, 1, 7, kCan, kCan}, {Event::kCancelled}},
      // The last good block starts at 0: a first block numbered 0 is a repeat.
      {"block 0 first", Block(0, 'z', true), {Event::kGoodBlock}},
  };
  for (const Case& c : cases) {
    XmodemReceiveMachine m(true);
    EXPECT_EQ(Feed(m, c.bytes), c.events) << c.what;
  }
  XmodemReceiveMachine m(true);
  Feed(m, Block(0, 'z', true));
  EXPECT_TRUE(m.duplicate());
}

TEST(XmodemReceiveMachine, StartAsksForCrcThreeTimes) {
  XmodemReceiveMachine m(true);
  for (int wait = 1; wait <= kCrcRequests; ++wait) {
    EXPECT_TRUE(m.crc()) << wait;
    m.StartWaitTimedOut();
  }
  EXPECT_FALSE(m.crc());
  // Checksum blocks are read from then on.
  EXPECT_EQ(Feed(m, Block(1, 'a', false)), std::vector<Event>{Event::kGoodBlock});
}

TEST(XmodemReceiveMachine, ErrorsInARowEndAtTheLimit) {
  struct Case {
    const char* what;
    std::vector<uint8_t> before;  // fed first
    int errors;                   // then this many timeouts
    XmodemRetry last;             // the answer to the last
  } cases[] = {
      {"ten silent waits are each answered", {}, 10, XmodemRetry::kAgain},
      {"the eleventh gives up", {}, 11, XmodemRetry::kGiveUp},
      {"silence after one EOT is taken as the end", {kEot}, 1, XmodemRetry::kAssumeComplete},
      {"noise after the EOT makes silence an error again", {kEot, 'x'}, 1, XmodemRetry::kAgain},
  };
  for (const Case& c : cases) {
    XmodemReceiveMachine m(true);
    Feed(m, c.before);
    XmodemRetry retry = XmodemRetry::kAgain;
    for (int i = 0; i < c.errors; ++i) retry = m.OnTimeout();
    EXPECT_EQ(retry, c.last) << c.what;
  }
  // A good block starts the count again; an error in a block's middle
  // makes the next byte a header.
  XmodemReceiveMachine m(true);
  for (int i = 0; i < 10; ++i) m.OnError();
  EXPECT_EQ(Feed(m, Block(1, 'a', true)), std::vector<Event>{Event::kGoodBlock});
  EXPECT_EQ(m.errors(), 0);
  const std::vector<uint8_t> block = Block(2, 'b', true);
  Feed(m, std::vector<uint8_t>(block.begin(), block.begin() + 20));
  EXPECT_EQ(m.OnError(), XmodemRetry::kAgain);
  EXPECT_EQ(m.state(), XmodemReceiveMachine::State::kAwaitHeader);
  EXPECT_EQ(Feed(m, block), std::vector<Event>{Event::kGoodBlock});
}

TEST(XmodemSendMachine, StartAnswersAndTheEot) {
  using SendEvent = XmodemSendMachine::Event;
  struct Case {
    const char* what;
    bool crc_offered;
    std::string bytes;  // after the start, each block sent anew at '|'
    std::vector<SendEvent> events;
    bool crc;
    int errors;
  } cases[] = {
      {"NAK starts checksum blocks", true, "\x15", {SendEvent::kStart}, false, 0},
      {"C starts CRC blocks", true, "xC", {SendEvent::kStart}, true, 0},
      {"C is not heard without CRC", false, "C\x15", {SendEvent::kStart}, false, 0},
      {"NAKs are counted until the ACK", true, "C|\x15|\x15|\x06", {SendEvent::kStart, SendEvent::kNak, SendEvent::kNak, SendEvent::kAck}, true, 0},
      {"two CAN in a row cancel", true, "C|\x18\x18", {SendEvent::kStart, SendEvent::kCancelled}, true, 0},
      {"noise between CANs", true, "C|\x18x\x18\x15", {SendEvent::kStart, SendEvent::kNak}, true, 1},
      {"a resent block forgets a CAN", true, "C|\x18|\x18\x06", {SendEvent::kStart, SendEvent::kAck}, true, 0},
  };
  for (const Case& c : cases) {
    XmodemSendMachine m(c.crc_offered);
    std::vector<SendEvent> events;
    for (char ch : std::string(c.bytes)) {
      if (ch == '|') {
        m.BlockSent();
        continue;
      }
      const SendEvent e = m.Feed(static_cast<uint8_t>(ch));
      if (e != SendEvent::kNone) events.push_back(e);
    }
    EXPECT_EQ(events, c.events) << c.what;
    EXPECT_EQ(m.crc(), c.crc) << c.what;
    EXPECT_EQ(m.errors(), c.errors) << c.what;
  }
  // After the EOT only ACK ends it; anything else asks for the EOT again.
  XmodemSendMachine m(true);
  m.Feed(kCrcStart);
  m.EotSent();
  EXPECT_EQ(m.Feed(kCan), SendEvent::kNak);
  EXPECT_EQ(m.Feed(kNak), SendEvent::kNak);
  EXPECT_EQ(m.Feed(kAck), SendEvent::kAck);
}

}  // namespace
}  // namespace tolvan
