// Code page 437 glyphs and UTF-8 conversion.
#include "host/cp437.h"

#include <gtest/gtest.h>

namespace host {
namespace {

// Checks the code page 437 conversions both ways, by single character and through the UTF-8 string
// functions. The first test ties the two directions together; the later ones pin chosen glyphs,
// look-alikes and malformed input. NUL is left out of the loop because it is shown as a space,
// which cannot lead back to 0.
TEST(Cp437, EveryCharacterButNulRoundTrips) {
  for (int c = 1; c < 256; ++c) {
    const char32_t cp = Cp437ToUnicode(static_cast<uint8_t>(c));
    EXPECT_EQ(UnicodeToCp437(cp), c) << "character 0x" << std::hex << c;
    const std::string one(1, static_cast<char>(c));
    EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(one)), one) << "character 0x" << std::hex << c;
  }
}

TEST(Cp437, GlyphsAsThePcShowsThem) {
  struct Case {
    uint8_t ch;
    const char* utf8;
  } cases[] = {
      {0x00, " "}, {0x01, "☺"}, {0x02, "☻"}, {0x03, "♥"}, {0x0F, "☼"}, {0x10, "►"},
      {0x1F, "▼"}, {0x41, "A"}, {0x7F, "⌂"}, {0x80, "Ç"}, {0x9E, "₧"}, {0xB0, "░"},
      {0xB3, "│"}, {0xC4, "─"}, {0xC9, "╔"}, {0xCD, "═"}, {0xDB, "█"}, {0xE1, "ß"},
      {0xE6, "µ"}, {0xF0, "≡"}, {0xFE, "■"}, {0xFF, "\u00A0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp437ToUtf8(std::string(1, static_cast<char>(c.ch))), c.utf8)
        << "character 0x" << std::hex << int(c.ch);
  }
}

TEST(Cp437, ReverseMappingKeepsControlsAndFindsLookAlikes) {
  EXPECT_EQ(Utf8ToCp437("\r\n\x1b"), "\r\n\x1b");
  // Several characters may share one byte: beta lands on the sharp s at 0xE1, and the rounded
  // corners on the square ones at 0xDA and 0xBF.
  EXPECT_EQ(Utf8ToCp437("β μ “x” – ╭╮"), "\xE1 \xE6 \"x\" - \xDA\xBF");
  EXPECT_EQ(Utf8ToCp437("€漢"), "??");
  uint8_t ch = 0;
  EXPECT_FALSE(UnicodeToCp437(U'€', ch));
}

TEST(Utf8, InvalidInputBecomesQuestionMarks) {
  // Lone continuation, overlong "/", truncated sequence, surrogate, over U+10FFFF.
  EXPECT_EQ(Utf8ToCp437("a\x80" "b"), "a?b");
  // A malformed sequence gives one mark for each of its bytes, whereas the valid three-byte
  // character above gives one in all.
  EXPECT_EQ(Utf8ToCp437("\xC0\xAF"), "??");
  EXPECT_EQ(Utf8ToCp437("x\xE2\x94"), "x??");
  EXPECT_EQ(Utf8ToCp437("\xED\xA0\x80"), "???");
  EXPECT_EQ(Utf8ToCp437("\xF4\x90\x80\x80"), "????");
}

}  // namespace
}  // namespace host
