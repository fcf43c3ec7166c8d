// The framing layer on an in-memory line: checks, escaping, the three
// header forms, data subpackets and the header reader's allowances.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "transfer/zmodem_crc.h"
#include "transfer/zmodem_frames.h"
#include "transfer/zmodem_link.h"

namespace tolvan::zmodem {
namespace {

// Prints each byte as two lower-case digits and a space, so "\x18\x50" reads "18 50 " in a failure
// message. The loop variable must be unsigned: as a signed char, a byte like 0x93 would be
// negative and c >> 4 would index before the digit table.
std::string Hex(std::string_view bytes) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += d[c >> 4];
    out += d[c & 15];
    out += ' ';
  }
  return out;
}

// A fresh session on its own link, so no table row inherits state from the row before. link is
// declared first because members are built in that order and s is initialised from it.
struct Line {
  MemoryLink link;
  ZSession s{link};
  // The header reader's garbage allowance comes from the speed; at 2400 the few noise bytes in the
  // tables below stay far inside it.
  Line() { s.speed = 2400; }
};

TEST(ZmodemCrc, StandardCheckValues) {
  const std::string v = "123456789";
  const auto* p = reinterpret_cast<const uint8_t*>(v.data());
  EXPECT_EQ(Crc16Of(p, v.size()), 0x31C3);  // CRC-16/XMODEM
  // Crc32Register returns the register before the final complement, so ~ is needed to get the
  // usual CRC-32.
  EXPECT_EQ(~Crc32Register(p, v.size()), 0xCBF43926u);
}

// A receiver need not split off the check: it runs the CRC on over the check bytes and compares
// the result with a constant. The order matters: CRC-16 goes high byte first and ends at 0, while
// the complemented CRC-32 goes low byte first and ends at kCrc32Residue.
TEST(ZmodemCrc, ReceiverResidues) {
  const std::string v = "any bytes \x00\xff";
  const auto* p = reinterpret_cast<const uint8_t*>(v.data());
  const uint16_t c16 = Crc16Of(p, v.size());
  uint16_t r16 = 0;
  for (uint8_t b : v) r16 = Crc16Update(b, r16);
  r16 = Crc16Update(static_cast<uint8_t>(c16 >> 8), r16);
  r16 = Crc16Update(static_cast<uint8_t>(c16), r16);
  EXPECT_EQ(r16, 0);
  const uint32_t c32 = ~Crc32Register(p, v.size());
  uint32_t r32 = Crc32Register(p, v.size());
  for (int i = 0; i < 4; ++i) r32 = Crc32Update(static_cast<uint8_t>(c32 >> (8 * i)), r32);
  EXPECT_EQ(r32, kCrc32Residue);
}

// An escape is 0x18 followed by the byte XOR 0x40, so 0x11 goes as 18 51. CR depends on the byte
// before it: 0x0D and 0x8D are escaped only after '@', with or without its high bit. With controls
// set, each listed byte whose low seven bits are below 0x20 is escaped whatever came before, so
// 0x9F is and 0xA0 is not.
TEST(ZmodemEscaping, WriterTable) {
  struct Case {
    uint8_t last, byte;
    std::string wire;
    bool controls = false;  // the receiver asked for every control character escaped
  } cases[] = {
      {0, 0x10, "\x18\x50"}, {0, 0x11, "\x18\x51"}, {0, 0x13, "\x18\x53"}, {0, 0x18, "\x18\x58"},
      {0, 0x90, "\x18\xd0"}, {0, 0x91, "\x18\xd1"}, {0, 0x93, "\x18\xd3"}, {0, 0x98, "\x18\xd8"},
      {0x40, 0x0D, "\x18\x4d"}, {0xC0, 0x8D, "\x18\xcd"}, {0x40, 0x8D, "\x18\xcd"},
      {0x41, 0x0D, "\x0d"}, {0, 0x0D, "\x0d"}, {0, 0x7F, "\x7f"}, {0, 0xFF, "\xff"},
      {0, 0x12, "\x12"}, {0, 'A', "A"}, {0, 0x00, std::string(1, '\0')},
      {0, 0x00, "\x18\x40", true}, {0, 0x12, "\x18\x52", true}, {0, 0x1F, "\x18\x5f", true},
      {0, 0x0D, "\x18\x4d", true}, {0, 0x81, "\x18\xc1", true}, {0, 0x9F, "\x18\xdf", true},
      {0, 0x11, "\x18\x51", true}, {0, 0x20, " ", true}, {0, 0x7F, "\x7f", true}, {0, 0xA0, "\xa0", true},
  };
  for (const Case& c : cases) {
    Line l;
    // Setting last_sent by hand stands in for sending the preceding byte, so the link holds only
    // the bytes under test.
    l.s.last_sent = c.last;
    l.s.tx_escape_controls = c.controls;
    ZSendEscaped(l.s, c.byte);
    EXPECT_EQ(Hex(l.link.Sent()), Hex(c.wire))
        << "byte " << int(c.byte) << " after " << int(c.last) << (c.controls ? ", controls escaped" : "");
  }
}

TEST(ZmodemEscaping, EveryByteSurvivesTheRoundTrip) {
  for (bool controls : {false, true}) {
    Line l;
    l.s.tx_escape_controls = controls;
    // The second run of 0 to 255 also covers 0x00 directly after 0xFF.
    for (int i = 0; i < 2; ++i)
      for (int b = 0; b < 256; ++b) ZSendEscaped(l.s, static_cast<uint8_t>(b));
    l.link.Feed(l.link.TakeSent());
    // ASSERT rather than EXPECT: one lost or extra byte would shift all later ones and report
    // hundreds of follow-on failures.
    for (int i = 0; i < 2; ++i)
      for (int b = 0; b < 256; ++b) ASSERT_EQ(ZReadEscaped(l.s), b) << (controls ? "controls escaped" : "");
    EXPECT_EQ(l.link.Unread(), 0u);
  }
}

// A subpacket's data goes escaped exactly as byte after byte would.
TEST(ZmodemEscaping, SubpacketDataAsByteAfterByte) {
  std::vector<uint8_t> data;
  for (int b = 0; b < 256; ++b) data.push_back(static_cast<uint8_t>(b));
  // The last two runs join up, so '@' and CR meet at the end of a stretch that needs no escape. A
  // writer that copies plain stretches in one go must still remember the '@' there.
  for (const char* run : {"@\r", "\xc0\x8d", "@@\r\r", "abcdefgh@", "\rxyz"}) data.insert(data.end(), run, run + strlen(run));
  for (int i = 0; i < 300; ++i) data.push_back(static_cast<uint8_t>(i * 89 + 3));
  for (bool controls : {false, true}) {
    // Different starts shift the data against any grouping ZSendData may use, so an error at a
    // group's edge cannot hide.
    for (size_t start : {0, 1, 5, 64}) {
      Line bytewise, whole;
      bytewise.s.tx_escape_controls = whole.s.tx_escape_controls = controls;
      bytewise.s.last_sent = whole.s.last_sent = '@';
      for (size_t i = start; i < data.size(); ++i) ZSendEscaped(bytewise.s, data[i]);
      ZSendData(whole.s, data.data() + start, static_cast<int>(data.size() - start), ZCRCG);
      // whole also carries the frame end and the check, which bytewise never sends, so only the
      // data part is compared.
      const std::string expected = bytewise.link.Sent();
      EXPECT_EQ(Hex(whole.link.Sent().substr(0, expected.size())), Hex(expected)) << controls << " from " << start;
    }
  }
}

// ZDLE and CAN are the same byte, 0x18, so the reader has to count: five in a row cancel, while
// four and an 'X' give 0x58 ^ 0x40 = 0x18. The letters h to k are frame ends with codes of their
// own, and l and m stand for 0x7F and 0xFF. A lone 0x18 with nothing after it is a timeout, not an
// error.
TEST(ZmodemEscaping, ReaderTable) {
  struct Case {
    std::string wire;
    int code;
  } cases[] = {
      {"\x18h", kGotCrcE}, {"\x18i", kGotCrcG}, {"\x18j", kGotCrcQ}, {"\x18k", kGotCrcW},
      {"\x18l", 0x7F}, {"\x18m", 0xFF}, {"\x18\x50", 0x10}, {"\x18\xd8", 0x98},
      {"\x18\x18\x18\x18\x18", kGotCan},           // ZDLE and four CAN: cancelled
      {"\x18\x18\x18\x18X", 'X' ^ 0x40},           // three CAN and a byte: that byte
      {"\x18\x01", kError}, {"\x18\x7f", kError},  // not an escape
      {"\x18", kTimeout}, {"", kTimeout}, {"q", 'q'},
  };
  for (const Case& c : cases) {
    Line l;
    l.link.Feed(c.wire);
    EXPECT_EQ(ZReadEscaped(l.s), c.code) << Hex(c.wire);
  }
  Line gone;
  gone.link.SetCarrier(false);
  EXPECT_EQ(ZReadEscaped(gone.s), kCarrierLost);
}

TEST(ZmodemHeaders, HexFormAsLrzszWritesIt) {
  // rz's ZRINIT (CANFDX, CANOVIO, CANFC32), as recorded from lrzsz.
  Line l;
  // The literal is split after \x18 because a hex escape takes in all hex digits that follow, and
  // 'B' is one. The 14 digits are type 01, header bytes 00 00 00 23 and check be50; F0 is
  // therefore the last header byte.
  l.link.Feed(std::string("**\x18" "B0100000023be50\r\x8a\x11", 21));
  EXPECT_EQ(ZGetHeader(l.s), ZRINIT);
  EXPECT_EQ(l.s.rx_frame_ind, ZHEX);
  EXPECT_EQ(l.s.rx_header[F0], 0x23);
  // What we send for a ZRQINIT: the same bytes sz sends, but a plain LF.
  Line w;
  ZSendHexHeader(w.s, ZRQINIT);
  // Type, position and check are all zero here: a CRC-16 that starts at 0 stays 0 over zero bytes.
  EXPECT_EQ(w.link.Sent(), std::string("**\x18" "B00000000000000\r\n\x11"));
  // ZFIN and ZACK go without the XON.
  Line f;
  ZSendHexHeader(f.s, ZFIN);
  EXPECT_EQ(f.link.Sent().back(), '\n');
}

TEST(ZmodemHeaders, EveryFormRoundTrips) {
  struct Case {
    const char* form;
    bool hex, crc32;
    int indicator;
  } forms[] = {{"hex", true, false, ZHEX}, {"binary CRC-16", false, false, ZBIN}, {"binary CRC-32", false, true, ZBIN32}};
  // Chosen for their bytes, which go out low byte first: 0x1118 holds 0x18 and 0x11, 0x13111013
  // holds flow-control bytes and 0x10, and 0x0D40 puts a CR right after '@'.
  const uint32_t positions[] = {0, 1, 0x7F, 0x1118, 0x13111013, 0xFFFFFFFF, 0x0D40};
  for (const Case& f : forms) {
    for (int type : {ZRQINIT, ZRPOS, ZDATA, ZEOF, ZCAN, ZSTDERR}) {
      for (uint32_t pos : positions) {
        Line l;
        l.s.tx_crc32 = f.crc32;
        ZStoreHeader(l.s, pos);
        if (f.hex) ZSendHexHeader(l.s, type);
        else ZSendBinHeader(l.s, type);
        l.link.Feed(l.link.TakeSent());
        ASSERT_EQ(ZGetHeader(l.s), type) << f.form << " type " << type << " pos " << pos;
        EXPECT_EQ(l.s.rx_frame_ind, f.indicator);
        EXPECT_EQ(ZHeaderPosition(l.s.rx_header), pos);
        EXPECT_EQ(l.s.last_rx_pos, pos);
      }
    }
  }
}

TEST(ZmodemHeaders, DamagedHeadersAreRejected) {
  struct Case {
    const char* what;
    std::string wire;
  } cases[] = {
      {"upper-case hex digits", "**\x18" "B0100000023BE50\r\n"},
      {"hex check wrong", "**\x18" "B0100000023be51\r\n"},
      {"hex digit that is none", "**\x18" "B01000000g3be50\r\n"},
  };
  for (const Case& c : cases) {
    Line l;
    l.link.Feed(c.wire);
    EXPECT_EQ(ZGetHeader(l.s), kError) << c.what;
  }
  for (bool crc32 : {false, true}) {
    Line l;
    l.s.tx_crc32 = crc32;
    ZStoreHeader(l.s, 12345);
    ZSendBinHeader(l.s, ZDATA);
    std::string wire = l.link.TakeSent();
    // A binary header starts with '*', 0x18, the form letter and the type, so P0 is at index 4.
    // 12345 is 0x3039; P0 changes from 0x39 to 0x38, neither of which is escaped, so the length
    // stays right and only the check can catch it.
    wire[4] ^= 0x01;  // a bit of P0
    l.link.Feed(wire);
    EXPECT_EQ(ZGetHeader(l.s), kError) << (crc32 ? "CRC-32" : "CRC-16");
    EXPECT_EQ(l.s.errors, 1);
  }
}

// The link's clock shows the pause exactly: none for ZDATA, half a second for ZEOF.
TEST(ZmodemHeaders, BinaryHeaderAfterZdataGoesWithoutPause) {
  Line l;
  const uint64_t t0 = l.link.NowMicros();
  ZSendBinHeader(l.s, ZDATA);
  EXPECT_EQ(l.link.NowMicros(), t0);
  ZSendBinHeader(l.s, ZEOF);
  EXPECT_EQ(l.link.NowMicros(), t0 + 500'000);
}

// No peer is set, so running out of fed bytes shows up as a timeout. A frame end such as 0x18 'k'
// where a header is due is an error, but 0x18 with a meaningless byte is skipped and the search
// goes on.
TEST(ZmodemHeaderReader, GarbageCancelAndTimeouts) {
  struct Case {
    const char* what;
    std::string wire;
    int result;
  } cases[] = {
      {"noise before a header", "rz\r\x8a\x11***junk**\x18" "B0800000000022d\r\n", ZFIN},
      {"five CAN", "\x18\x18\x18\x18\x18\x18", ZCAN},
      {"CAN then 'k'", "\x18k", kError},
      {"CAN and a lone byte read on as after ZPAD", "\x18q\x18" "B0800000000022d\r\n", ZFIN},
      {"nothing", "", kTimeout},
      {"a header cut short", "**\x18" "B080000", kTimeout},
      {"cancel inside a binary header", "*\x18" "C\x18\x18\x18\x18\x18", ZCAN},
  };
  for (const Case& c : cases) {
    Line l;
    l.link.Feed(c.wire);
    EXPECT_EQ(ZGetHeader(l.s), c.result) << c.what;
  }
}

TEST(ZmodemHeaderReader, EndlessStreamsEndAfterTheGarbageAllowance) {
  // Twice the line speed in characters, whatever the stream is made of.
  for (std::string unit : {std::string("x"), std::string("*"), std::string("\x11"), std::string("\x13\x91")}) {
    Line l;
    // The allowance is then 2 * 50 = 100 characters, which the 512 units fed up front already
    // exceed.
    l.s.speed = 50;
    size_t fed = 0;
    l.link.SetPeer([&](MemoryLink& link) {
      if (fed > 100000) return;  // would hang: give up feeding
      std::string chunk;
      for (int i = 0; i < 64; ++i) chunk += unit;
      fed += chunk.size();
      link.Feed(chunk);
    });
    std::string first;
    for (int i = 0; i < 512; ++i) first += unit;
    l.link.Feed(first);
    EXPECT_EQ(ZGetHeader(l.s), kError) << Hex(unit);
    EXPECT_LE(fed, 100u) << Hex(unit);
  }
}

TEST(ZmodemHeaderReader, EscapeCancelsFromThisSide) {
  Line l;
  l.link.PressEscape();
  EXPECT_EQ(ZGetHeader(l.s), ZCAN);
  // Eight CAN are more than the five in a row that our own reader takes as a cancel.
  EXPECT_EQ(l.link.Sent(), std::string(8, '\x18') + std::string(10, '\b'));
}

// Data subpackets in both check forms, every end.
TEST(ZmodemData, SubpacketsRoundTrip) {
  std::vector<uint8_t> data(1024);
  // 7 is odd, so each 256 bytes hold every value once; i >> 8 makes the pages differ, as in
  // data[0] = 0 and data[256] = 1.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  for (bool crc32 : {false, true}) {
    for (uint8_t end : {ZCRCE, ZCRCG, ZCRCQ, ZCRCW}) {
      // Length 0 is just a frame end and its check; 1024 fills the buffer exactly and must not
      // count as too long.
      for (int length : {0, 1, 1024}) {
        Line l;
        l.s.tx_crc32 = crc32;
        ZSendData(l.s, data.data(), length, end);
        l.link.Feed(l.link.TakeSent());
        // No header was read, so the test sets what ZGetHeader would have left: the form that
        // tells ZReadData which check follows.
        l.s.rx_frame_ind = crc32 ? ZBIN32 : ZBIN;
        uint8_t got[1024];
        int count = -1;
        ASSERT_EQ(ZReadData(l.s, got, 1024, count), 0x100 | end) << crc32 << " " << int(end) << " " << length;
        ASSERT_EQ(count, length);
        EXPECT_TRUE(std::equal(got, got + count, data.begin()));
      }
    }
  }
}

// However the bytes arrive (one at a time, an escape cut between two
// pieces, raw XON/XOFF on the way), a subpacket reads the same.
TEST(ZmodemData, SubpacketInPiecesReadsAsWhole) {
  std::vector<uint8_t> data(1024);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 37);
  for (bool crc32 : {false, true}) {
    Line sender;
    sender.s.tx_crc32 = crc32;
    ZSendData(sender.s, data.data(), static_cast<int>(data.size()), ZCRCQ);
    std::string wire = sender.link.TakeSent();
    // The writer always escapes these bytes, so a raw one cannot be data and the reader must drop
    // it, high bit set or not.
    wire.insert(500, "\x11");
    wire.insert(100, "\x93");
    for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{64}, wire.size()}) {
      Line l;
      size_t fed = 0;
      l.link.SetPeer([&](MemoryLink& link) {
        // substr throws once fed lies beyond the end, so asking for more after a short last piece
        // fails the test.
        link.Feed(std::string_view(wire).substr(fed, piece));
        fed += piece;
      });
      l.s.rx_frame_ind = crc32 ? ZBIN32 : ZBIN;
      uint8_t got[1024];
      int count = -1;
      ASSERT_EQ(ZReadData(l.s, got, 1024, count), kGotCrcQ) << crc32 << " pieces of " << piece;
      ASSERT_EQ(count, 1024);
      EXPECT_TRUE(std::equal(got, got + count, data.begin())) << crc32 << " pieces of " << piece;
      EXPECT_EQ(l.link.Unread(), 0u);
    }
  }
}

TEST(ZmodemData, FailuresTable) {
  auto packet = [](bool crc32, int length) {
    Line l;
    l.s.tx_crc32 = crc32;
    std::vector<uint8_t> d(static_cast<size_t>(length), 'a');
    ZSendData(l.s, d.data(), length, ZCRCG);
    return l.link.TakeSent();
  };
  std::string bad16 = packet(false, 10), bad32 = packet(true, 10);
  // 'a' and 'b' both go unescaped, so index 3 is the fourth data byte and only the check becomes
  // wrong.
  bad16[3] = 'b';
  bad32[3] = 'b';
  struct Case {
    const char* what;
    bool crc32;
    std::string wire;
    int max, result;
    // count is set on failure too: "ab" before a cancel gives 2, and 20 bytes against a max of 16
    // stop at 16.
    int stored;
  } cases[] = {
      {"CRC-16 check fails", false, bad16, 1024, kError, 10},
      {"CRC-32 check fails", true, bad32, 1024, kError, 10},
      {"longer than max", true, packet(true, 20), 16, kError, 16},
      {"cancelled", false, "ab\x18\x18\x18\x18\x18", 1024, ZCAN, 2},
      {"bad escape is debris", true, "ab\x18\x01zz", 1024, kError, 2},
      {"cut short", true, "abc", 1024, kTimeout, 3},
  };
  for (const Case& c : cases) {
    Line l;
    l.link.Feed(c.wire);
    l.s.rx_frame_ind = c.crc32 ? ZBIN32 : ZBIN;
    uint8_t got[1024];
    int count = -1;
    EXPECT_EQ(ZReadData(l.s, got, c.max, count), c.result) << c.what;
    EXPECT_EQ(count, c.stored) << c.what;
  }
}

TEST(ZmodemSendString, BreaksPausesAndAWaitingKey) {
  Line l;
  // 0xDD asks for a break and 0xDE for a pause; neither is sent as a byte. The zero ends the
  // string, so 'd' never goes out.
  const uint8_t attn[] = {'a', 0xDD, 'b', 0xDE, 'c', 0, 'd'};
  const uint64_t t0 = l.link.NowMicros();
  ZSendString(l.s, attn);
  EXPECT_EQ(l.link.Sent(), "abc");
  EXPECT_EQ(l.link.Breaks(), 1);
  EXPECT_EQ(l.link.NowMicros() - t0, 2'000'000u);
  Line k;
  // With Escape already waiting, nothing of the string is sent.
  k.link.PressEscape();
  ZSendString(k.s, attn);
  EXPECT_EQ(k.link.Sent(), "");
}

}  // namespace
}  // namespace tolvan::zmodem
