// Pieces of the login lines that do no I/O: typed answers and the rlogin protocol.
#include <gtest/gtest.h>

#include "host/rlogin_codec.h"
#include "host/typed_answer.h"

namespace host {
namespace {

std::string Text(ByteQueue& q) {
  std::string out(q.size(), '\0');
  q.Pop(reinterpret_cast<uint8_t*>(out.data()), out.size());
  return out;
}

void Put(ByteQueue& q, const std::string& text) { q.Push(reinterpret_cast<const uint8_t*>(text.data()), text.size()); }

TEST(TypedAnswer, EditsEchoesOnlyWhenAskedAndDropsTypeAhead) {
  struct Case {
    bool echo;
    const char* typed;
    const char* answer;
    const char* shown;
    const char* left;  // what stays for the next question or the call
  };
  const Case cases[] = {
      {true, "yes\r", "yes", "yes\r\n", ""},
      {true, "yx\x7f" "es\r\nnext", "yes", "yx\b \bes\r\n", "next"},  // CR LF ends one answer
      {false, "s3cret\r", "s3cret", "\r\n", ""},
      {false, "ab\bc\x15xyz\n", "xyz", "\r\n", ""},  // no rub-out echo either
      {true, "\x01\x1b[Ayes\r", "[Ayes", "[Ayes\r\n", ""},  // control bytes are not part of it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ByteQueue typed(256), shown(256);
    Put(typed, "ATZE1\r");
    TypedAnswer answer;
    answer.Start(c.echo, typed);
    EXPECT_TRUE(typed.empty());  // typed before the question: dropped
    EXPECT_EQ(answer.secret(), !c.echo);
    Put(typed, c.typed);
    ASSERT_TRUE(answer.Take(typed, shown));
    EXPECT_EQ(answer.text(), c.answer);
    EXPECT_EQ(Text(shown), c.shown);
    EXPECT_EQ(Text(typed), c.left);
    EXPECT_FALSE(answer.secret());
    answer.Clear();
    EXPECT_TRUE(answer.text().empty());
  }
  // Not finished yet: the answer waits for more.
  ByteQueue typed(16), shown(16);
  TypedAnswer answer;
  answer.Start(false, typed);
  Put(typed, "pass");
  EXPECT_FALSE(answer.Take(typed, shown));
  EXPECT_TRUE(answer.secret());
  Put(typed, "word\r");
  EXPECT_TRUE(answer.Take(typed, shown));
  EXPECT_EQ(answer.text(), "password");
}

TEST(RloginCodec, HandshakeAnswerAndWindowSize) {
  RloginCodec codec;
  std::vector<uint8_t> wire, data;
  codec.Open("me", "sysop", "ansi/38400", wire);
  EXPECT_EQ(std::string(wire.begin(), wire.end()), std::string("\0me\0sysop\0ansi/38400\0", 21));
  // A size given before the server asks is kept, not sent.
  wire.clear();
  codec.SetWindow(80, 24, wire);
  EXPECT_TRUE(wire.empty());
  codec.Control(RloginCodec::kWindowRequest, wire);
  EXPECT_EQ(wire, (std::vector<uint8_t>{0xFF, 0xFF, 's', 's', 0, 24, 0, 80, 0, 0, 0, 0}));
  wire.clear();
  codec.SetWindow(132, 25, wire);  // once asked, each change goes out
  EXPECT_EQ(wire, (std::vector<uint8_t>{0xFF, 0xFF, 's', 's', 0, 25, 0, 132, 0, 0, 0, 0}));
  wire.clear();
  codec.Control(0x02, wire);  // flush: nothing to answer
  EXPECT_TRUE(wire.empty());

  const uint8_t accepted[] = {0, 'h', 'i', 0};
  codec.Decode(accepted, 2, data);
  codec.Decode(accepted + 2, 2, data);  // only the first byte of the call is the answer
  EXPECT_EQ(data, (std::vector<uint8_t>{'h', 'i', 0}));

  RloginCodec refused;
  refused.Open("me", "x", "ansi/38400", wire);
  data.clear();
  const uint8_t no[] = {1, 'P', 'e', 'r', 'm'};
  refused.Decode(no, sizeof no, data);
  EXPECT_EQ(std::string(data.begin(), data.end()), "Perm");
}

}  // namespace
}  // namespace host
