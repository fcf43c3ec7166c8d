// Telnet option machine and escaping, driven by byte scripts.
#include "host/telnet_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

using namespace telnet;
using Bytes = std::vector<uint8_t>;

// Taking ints lets one list mix character literals, option constants and plain numbers without
// narrowing errors; each value keeps only its low eight bits.
Bytes B(std::initializer_list<int> v) {
  Bytes out;
  for (int x : v) out.push_back(static_cast<uint8_t>(x));
  return out;
}

struct Decoded {
  Bytes data, wire;
};

// The codec is passed by reference, so negotiation and half-read sequences carry over from one
// call to the next, while the fresh buffers show only what this call produced.
Decoded Feed(TelnetCodec& codec, const Bytes& in) {
  Decoded d;
  codec.Decode(in.data(), in.size(), d.data, d.wire);
  return d;
}

TEST(TelnetCodec, OpensAskingForBinarySgaAndEcho) {
  TelnetCodec codec;
  Bytes wire;
  codec.Open(wire);
  EXPECT_EQ(wire, B({kIac, kDo, kOptBinary, kIac, kWill, kOptBinary, kIac, kDo, kOptSga, kIac, kWill, kOptSga,
                     kIac, kDo, kOptEcho}));
  wire.clear();
  codec.Open(wire);  // asking twice sends nothing more
  EXPECT_TRUE(wire.empty());
}

// The server's negotiation, with or without this side having opened first.
TEST(TelnetCodec, AnswersServerNegotiation) {
  struct Case {
    const char* name;
    bool opened;
    Bytes in;
    Bytes reply;
  };
  // The opened flag decides the answer to the same bytes: WILL ECHO draws DO ECHO from a fresh
  // codec, but nothing after Open, because it then answers a request already sent. Replying to it
  // again could set both ends acknowledging each other forever.
  const Case cases[] = {
      {"agrees to server echo", false, B({kIac, kWill, kOptEcho}), B({kIac, kDo, kOptEcho})},
      {"agrees to binary from server", false, B({kIac, kWill, kOptBinary}), B({kIac, kDo, kOptBinary})},
      {"performs binary when asked", false, B({kIac, kDo, kOptBinary}), B({kIac, kWill, kOptBinary})},
      {"performs sga when asked", false, B({kIac, kDo, kOptSga}), B({kIac, kWill, kOptSga})},
      {"will not echo locally", false, B({kIac, kDo, kOptEcho}), B({kIac, kWont, kOptEcho})},
      {"refuses terminal type", false, B({kIac, kDo, 24}), B({kIac, kWont, 24})},
      {"refuses server option", false, B({kIac, kWill, 31}), B({kIac, kDont, 31})},
      {"answer to own request is silent", true, B({kIac, kWill, kOptEcho, kIac, kDo, kOptBinary}), B({})},
      {"refusal of own request is silent", true, B({kIac, kWont, kOptBinary, kIac, kDont, kOptBinary}), B({})},
      {"repeat of an agreed option is silent", true,
       B({kIac, kWill, kOptSga, kIac, kWill, kOptSga, kIac, kWill, kOptSga}), B({})},
      {"turning off an agreed option is acknowledged", true,
       B({kIac, kWill, kOptEcho, kIac, kWont, kOptEcho}), B({kIac, kDont, kOptEcho})},
      {"unknown commands are ignored", false, B({kIac, kNop, kIac, 246, kIac, 249}), B({})},
  };
  for (const Case& c : cases) {
    TelnetCodec codec;
    if (c.opened) {
      // The opening requests go to their own buffer, so the wire compared below holds replies
      // alone.
      Bytes ignored;
      codec.Open(ignored);
    }
    Decoded d = Feed(codec, c.in);
    EXPECT_EQ(d.wire, c.reply) << c.name;
    EXPECT_TRUE(d.data.empty()) << c.name;
  }
}

TEST(TelnetCodec, DataUnescapingSplitAnywhere) {
  // IAC IAC, a subnegotiation holding IAC IAC, CR NUL in NVT mode.
  Bytes stream = B({'a', kIac, kIac, 'b', kIac, kSb, 24, 1, kIac, kIac, 'x', kIac, kSe, 'c', '\r', 0, 'd', '\r',
                    '\n'});
  Bytes expected = B({'a', 0xFF, 'b', 'c', '\r', 'd', '\r', '\n'});
  // Both ends are included, so the 19-byte stream is also fed with an empty first or second half.
  // A split at 2 parts the IAC pair: the first call must hold back the lone IAC until the second
  // completes it as one 0xFF.
  for (size_t split = 0; split <= stream.size(); ++split) {
    TelnetCodec codec;
    Bytes data, wire;
    codec.Decode(stream.data(), split, data, wire);
    codec.Decode(stream.data() + split, stream.size() - split, data, wire);
    EXPECT_EQ(data, expected) << "split at " << split;
  }
}

TEST(TelnetCodec, BinaryKeepsCrNulAndIsEightBitClean) {
  TelnetCodec codec;
  Bytes ignored;
  codec.Open(ignored);
  // Each direction is agreed separately: WILL turns on binary from the server, DO turns it on for
  // what this side sends. The round trip needs both.
  Feed(codec, B({kIac, kWill, kOptBinary, kIac, kDo, kOptBinary}));
  ASSERT_TRUE(codec.remote_enabled(kOptBinary));
  ASSERT_TRUE(codec.local_enabled(kOptBinary));
  Bytes all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<uint8_t>(i));
  all.push_back('\r');
  all.push_back(0);
  Bytes wire;
  codec.Encode(all.data(), all.size(), wire);
  // The input is 256 + 2 = 258 bytes with a single 0xFF, so 259 go out; a NUL stuffed after either
  // CR would break the count.
  EXPECT_EQ(wire.size(), all.size() + 1);  // only IAC doubled
  Decoded d = Feed(codec, wire);
  EXPECT_EQ(d.data, all);
}

TEST(TelnetCodec, ServerRefusingBinaryGetsCrNul) {
  TelnetCodec codec;
  Bytes ignored;
  codec.Open(ignored);
  Feed(codec, B({kIac, kDont, kOptBinary, kIac, kWont, kOptBinary}));
  Bytes wire;
  // The CR comes right before an IAC, so its NUL must go out ahead of the doubled IAC: four bytes
  // become six.
  Bytes text = B({'o', 'k', '\r', kIac});
  codec.Encode(text.data(), text.size(), wire);
  EXPECT_EQ(wire, B({'o', 'k', '\r', 0, kIac, kIac}));
}

TEST(TelnetCodec, HostileSubnegotiationHoldsNothing) {
  TelnetCodec codec;
  Bytes sb = B({kIac, kSb, 24});
  // Resizing keeps the three opening bytes and pads with 'z' to 1,048,576 bytes, so no IAC SE ends
  // the subnegotiation in this call.
  sb.resize(1 << 20, 'z');
  Decoded d = Feed(codec, sb);
  EXPECT_TRUE(d.data.empty());
  EXPECT_TRUE(d.wire.empty());
  // The codec is still inside the subnegotiation here; IAC SE closes it, and 'k' is the first byte
  // to count as data.
  d = Feed(codec, B({kIac, kSe, 'k'}));
  EXPECT_EQ(d.data, B({'k'}));
}

}  // namespace
}  // namespace host
