// The one UTF-8 decoder: strict rules for host names and terminal text,
// the code page 437 names made from it, and text made safe to show.
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/codepage.h"

namespace {

namespace utf8 = pc::utf8;

std::vector<char32_t> DecodeAll(std::string_view text, int& invalid) {
  std::vector<char32_t> out;
  invalid = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    char32_t cp = 0;
    if (utf8::Decode(text, pos, cp)) out.push_back(cp);
    else ++invalid;
  }
  return out;
}

TEST(Utf8, DecodesOnlyTheShortestFormOfAValidCharacter) {
  struct Case {
    const char* text;
    std::vector<char32_t> decoded;
    int invalid;  // bytes refused
  } cases[] = {
      {"a/\xC3\xA4\xE2\x94\x82\xF0\x9F\x98\x80", {U'a', U'/', U'ä', U'│', U'😀'}, 0},
      {"\xC0\xAE\xC0\xAE", {}, 4},                      // overlong ".."
      {"a\xC0\xAF" "b", {U'a', U'b'}, 2},               // overlong "/"
      {"\xE0\x80\xAF", {}, 3},                          // overlong "/" in three bytes
      {"\xF0\x80\x80\xAF", {}, 4},                      // and in four
      {"\xED\xA0\x80", {}, 3},                          // a UTF-16 surrogate
      {"\xF4\x90\x80\x80", {}, 4},                      // above U+10FFFF
      {"x\xE2\x94", {U'x'}, 2},                         // cut off
      {"\x80" "a", {U'a'}, 1},                          // a lone continuation byte
      {"\xC3(", {U'('}, 1},                             // a lead without its continuation
  };
  for (const Case& c : cases) {
    int invalid = 0;
    EXPECT_EQ(DecodeAll(c.text, invalid), c.decoded) << c.text;
    EXPECT_EQ(invalid, c.invalid) << c.text;
  }
}

TEST(Utf8, EncodesEveryLength) {
  std::string out;
  for (char32_t cp : {U'A', U'é', U'│', U'😀', char32_t{0xD800}}) utf8::Append(cp, out);
  EXPECT_EQ(out, "Aé│😀\xEF\xBF\xBD");
}

TEST(Utf8, OverlongFormsNeverBecomeDosSeparatorsOrDots) {
  bool ok = true;
  EXPECT_EQ(pc::cp437::FromUtf8("\xC0\xAE\xC0\xAE", ok), "____");
  EXPECT_FALSE(ok);
  EXPECT_EQ(pc::cp437::FromUtf8("a\xC0\xAF" "b", ok), "a__b");
  EXPECT_FALSE(ok);
  EXPECT_EQ(pc::cp437::FromUtf8("r\xC3\xA4ksm\xC3\xB6rg\xC3\xA5s", ok), "r\x84ksm\x94rg\x86s");
  EXPECT_TRUE(ok);
}

TEST(Utf8, PrintableShowsControlsAndBadBytesAsEscapes) {
  struct Case {
    const char* text;
    const char* shown;
  } cases[] = {
      {"plain text, ä and │", "plain text, ä and │"},
      {"bogus\x1b[2J\x1b]0;PWNED\x07", "bogus\\x1b[2J\\x1b]0;PWNED\\x07"},
      {"tab\there\r\n", "tab\\x09here\\x0d\\x0a"},
      {"del\x7f", "del\\x7f"},
      {"csi\xC2\x9B" "2J", "csi\\x9b2J"},  // a C1 control in UTF-8
      {"raw\x9b", "raw\\x9b"},             // and as a bare byte
      {"\xC0\xAF", "\\xc0\\xaf"},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8::Printable(c.text), c.shown) << c.text;
}

}  // namespace
