// Terminal byte sequences -> BIOS keys and mouse events.
#include "host/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/mouse.h"

namespace host {
namespace {

// "K48:00" for a key (scan:char), "M10,5=1" for a mouse event (column,
// row = buttons), separated by blanks.
std::string Show(const std::vector<DecodedInput>& inputs) {
  std::string s;
  char buf[32];
  for (const DecodedInput& in : inputs) {
    if (in.kind == DecodedInput::Kind::kKey) {
      std::snprintf(buf, sizeof buf, "K%02X:%02X", in.scan, in.ch);
    } else {
      std::snprintf(buf, sizeof buf, "M%d,%d=%d", in.column, in.row, in.buttons);
    }
    if (!s.empty()) s += ' ';
    s += buf;
  }
  return s;
}

std::string Escaped(const std::string& bytes) {
  std::string s;
  char buf[8];
  for (unsigned char c : bytes) {
    if (c == 0x1B) {
      s += "ESC";
    } else if (c < 0x20 || c >= 0x7F) {
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      s += buf;
    } else {
      s += static_cast<char>(c);
    }
  }
  return s;
}

// Everything the bytes decode to, with the ESC timeout at the end.
std::string Decode(const std::string& bytes, KeyDecoder& decoder) {
  std::vector<DecodedInput> out;
  decoder.Feed(bytes, out);
  decoder.Timeout(out);
  return Show(out);
}
std::string Decode(const std::string& bytes) {
  KeyDecoder decoder;
  return Decode(bytes, decoder);
}

struct Case {
  std::string bytes;
  std::string expected;
};

void ExpectAll(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.bytes), c.expected) << "input: " << Escaped(c.bytes);
  }
}

TEST(KeyDecoder, PlainKeysCarryTheirScanCodes) {
  ExpectAll({
      {"a", "K1E:61"}, {"A", "K1E:41"}, {"z", "K2C:7A"}, {"1", "K02:31"}, {"!", "K02:21"},
      {"0", "K0B:30"}, {"-", "K0C:2D"}, {"=", "K0D:3D"}, {"[", "K1A:5B"}, {"/", "K35:2F"},
      {"~", "K29:7E"}, {"\\", "K2B:5C"}, {" ", "K39:20"},
      {"\r", "K1C:0D"}, {"\t", "K0F:09"}, {"\x7F", "K0E:08"}, {"\x08", "K0E:08"},
      {std::string(1, '\0'), "K03:00"},
      {"\x01", "K1E:01"}, {"\x18", "K2D:18"}, {"\x1A", "K2C:1A"},  // Ctrl-A, Ctrl-X, Ctrl-Z
      {"\x1B[Z", "K0F:00"},                                         // Shift-Tab
      {"\x1B", "K01:1B"},                                           // lone Esc after the wait
  });
}

TEST(KeyDecoder, AltLettersDigitsAndPunctuation) {
  ExpectAll({
      {"\x1Bx", "K2D:00"}, {"\x1BX", "K2D:00"}, {"\x1Bm", "K32:00"}, {"\x1B" "d", "K20:00"},
      {"\x1B" "1", "K78:00"}, {"\x1B" "9", "K80:00"}, {"\x1B" "0", "K81:00"},
      {"\x1B-", "K82:00"}, {"\x1B=", "K83:00"}, {"\x1B\x7F", "K0E:00"}, {"\x1B\r", "K1C:00"},
      // 8-bit meta: the key's byte with bit 7 set.
      {"\xF8", "K2D:00"}, {"\xB1", "K78:00"}, {"\xAD", "K82:00"}, {"\xED", "K32:00"},
      // A sequence introducer with nothing after it is Alt with that key.
      {"\x1B[", "K1A:00"}, {"\x1BO", "K18:00"},
      {"\x1B\x1B", "K01:1B K01:1B"},
  });
}

TEST(KeyDecoder, FunctionKeysInEveryDialect) {
  ExpectAll({
      {"\x1BOP", "K3B:00"}, {"\x1B[11~", "K3B:00"}, {"\x1B[[A", "K3B:00"},   // F1
      {"\x1BOS", "K3E:00"}, {"\x1B[[E", "K3F:00"}, {"\x1B[15~", "K3F:00"},  // F4, F5
      {"\x1B[21~", "K44:00"}, {"\x1B[23~", "K85:00"}, {"\x1B[24~", "K86:00"},
      {"\x1B[1;2P", "K54:00"}, {"\x1BO2P", "K54:00"}, {"\x1B[1;5P", "K5E:00"},
      {"\x1B[1;3P", "K68:00"}, {"\x1B[15;5~", "K62:00"}, {"\x1B[21;2~", "K5D:00"},
      {"\x1B[21;3~", "K71:00"}, {"\x1B[24;2~", "K88:00"}, {"\x1B[23;5~", "K89:00"},
      {"\x1B[24;3~", "K8C:00"},
      {"\x1B[25~", "K56:00"}, {"\x1B[34~", "K5D:00"},                       // rxvt / console Shift-F3, F10
      {"\x1B[11^", "K5E:00"}, {"\x1B[23$", "K87:00"},                      // rxvt Ctrl-F1, Shift-F11
  });
}

TEST(KeyDecoder, CursorBlockAndCtrlForms) {
  ExpectAll({
      {"\x1B[A", "K48:00"}, {"\x1BOB", "K50:00"}, {"\x1B[C", "K4D:00"}, {"\x1B[D", "K4B:00"},
      {"\x1B[H", "K47:00"}, {"\x1B[F", "K4F:00"}, {"\x1BOH", "K47:00"}, {"\x1BOF", "K4F:00"},
      {"\x1B[1~", "K47:00"}, {"\x1B[4~", "K4F:00"}, {"\x1B[7~", "K47:00"}, {"\x1B[8~", "K4F:00"},
      {"\x1B[2~", "K52:00"}, {"\x1B[3~", "K53:00"}, {"\x1B[5~", "K49:00"}, {"\x1B[6~", "K51:00"},
      {"\x1B[6;5~", "K76:00"}, {"\x1B[6^", "K76:00"}, {"\x1B[5;5~", "K84:00"}, {"\x1B[5^", "K84:00"},
      {"\x1B[1;5D", "K73:00"}, {"\x1B[1;5C", "K74:00"}, {"\x1BOd", "K73:00"}, {"\x1BOc", "K74:00"},
      {"\x1B[5D", "K73:00"},
      {"\x1B[1;5H", "K77:00"}, {"\x1B[1;5F", "K75:00"}, {"\x1B[7^", "K77:00"}, {"\x1B[8^", "K75:00"},
      {"\x1B[1;2A", "K48:00"}, {"\x1B[a", "K48:00"},          // Shift-Up is Up
      {"\x1B[1;3A", "K98:00"}, {"\x1B\x1B[A", "K98:00"},      // Alt-Up
      {"\x1B[3;5~", "K93:00"}, {"\x1B[2;3~", "KA2:00"},
      {"\x1BOw", "K47:37"}, {"\x1BOM", "K1C:0D"}, {"\x1BOm", "K4A:2D"},  // application keypad
  });
}

TEST(KeyDecoder, Utf8CharactersBecomeCodePage437) {
  ExpectAll({
      {"é", "K00:82"}, {"│", "K00:B3"}, {"ß", "K00:E1"}, {"“", "K28:22"},
      {"€", ""},  // no CP437 form: nothing is typed
      {"\xC3", "K2E:00"},       // a lead byte alone is 8-bit meta (Alt-C)
      {"\xE1" "b", "K1E:00 K30:62"},
  });
}

TEST(KeyDecoder, ReportsAndUnknownSequencesTypeNothing) {
  ExpectAll({
      {"\x1B[I", ""}, {"\x1B[O", ""}, {"\x1B[?1;2c", ""}, {"\x1B[>0;95;0c", ""},
      {"\x1B[200~", ""}, {"\x1B[99~", ""}, {"\x1B[1;5X", ""},
      {"\x1B[" + std::string(40, '1') + "A" + "x", "K2D:78"},  // an overlong one is dropped whole
      // Cut short by the wait, or broken by a control byte: the head is
      // dropped, what follows is typed.
      {"\x1B[1;5", ""}, {"\x1BO2", ""}, {"\x1B[M!", ""}, {"\x1B[1\x01", "K1E:01"},
  });
}

TEST(KeyDecoder, CtrlAndAltFromExtendedKeyReports) {
  ExpectAll({
      {"\x1B[27;5;97~", "K1E:01"}, {"\x1B[27;3;120~", "K2D:00"}, {"\x1B[27;5;13~", "K1C:0A"},
      {"\x1B[97;5u", "K1E:01"}, {"\x1B[9;2u", "K0F:00"}, {"\x1B[233u", "K00:82"},
  });
}

TEST(KeyDecoder, SequencesSplitAcrossReadsWaitForTheirRest) {
  KeyDecoder decoder;
  std::vector<DecodedInput> out;
  for (std::string part : {"a\x1B", "[", "6", ";5", "~", "\x1B", "O", "P", "\xC3", "\xA9"}) {
    decoder.Feed(part, out);
  }
  EXPECT_EQ(Show(out), "K1E:61 K76:00 K3B:00 K00:82");
  EXPECT_FALSE(decoder.Pending());

  out.clear();
  decoder.Feed("\x1B", out);
  EXPECT_TRUE(decoder.Pending());
  EXPECT_EQ(Show(out), "");
  decoder.Timeout(out);
  EXPECT_EQ(Show(out), "K01:1B");
  EXPECT_FALSE(decoder.Pending());

  // A mixed stream in one read.
  EXPECT_EQ(Decode("ab\x1B[Ac\x1Bx\r"), "K1E:61 K30:62 K48:00 K2E:63 K2D:00 K1C:0D");
}

std::string X10(int code, int column, int row) {
  return std::string("\x1B[M") + static_cast<char>(code + 32) + static_cast<char>(column + 32) +
         static_cast<char>(row + 32);
}

TEST(KeyDecoder, MouseReportsTrackHeldButtons) {
  const int left = pc::mouse::kLeft, right = pc::mouse::kRight, middle = pc::mouse::kMiddle;
  const std::string l = std::to_string(left), r = std::to_string(right);
  KeyDecoder sgr;
  EXPECT_EQ(Decode("\x1B[<0;10;5M", sgr), "M10,5=" + l);
  EXPECT_EQ(Decode("\x1B[<32;11;5M", sgr), "M11,5=" + l);  // drag with left held
  EXPECT_EQ(Decode("\x1B[<2;11;5M", sgr), "M11,5=" + std::to_string(left | right));
  EXPECT_EQ(Decode("\x1B[<0;12;5m", sgr), "M12,5=" + r);
  EXPECT_EQ(Decode("\x1B[<34;3;25M", sgr), "M3,25=" + r);  // right drag
  EXPECT_EQ(Decode("\x1B[<2;3;25m", sgr), "M3,25=0");
  EXPECT_EQ(Decode("\x1B[<1;80;1M\x1B[<1;80;1m", sgr),
            "M80,1=" + std::to_string(middle) + " M80,1=0");
  EXPECT_EQ(Decode("\x1B[<16;4;4M", sgr), "M4,4=" + l);  // Ctrl held: still the left button
  EXPECT_EQ(Decode("\x1B[<35;4;4M", sgr), "M4,4=0");     // motion with none held
  EXPECT_EQ(Decode("\x1B[<64;4;4M\x1B[<65;4;4M", sgr), "K48:00 K50:00");  // wheel

  KeyDecoder x10;
  EXPECT_EQ(Decode(X10(0, 10, 5), x10), "M10,5=" + l);
  EXPECT_EQ(Decode(X10(32, 200, 5), x10), "M200,5=" + l);  // high bytes are coordinates, not UTF-8
  EXPECT_EQ(Decode(X10(3, 200, 6), x10), "M200,6=0");
  EXPECT_EQ(Decode(X10(2, 1, 25) + X10(3, 1, 25), x10), "M1,25=" + r + " M1,25=0");
  EXPECT_EQ(Decode(X10(64, 1, 1), x10), "K48:00");

  // A report split across reads.
  KeyDecoder split;
  std::vector<DecodedInput> out;
  const std::string report = X10(0, 7, 8);
  for (char c : report) split.Feed(std::string(1, c), out);
  EXPECT_EQ(Show(out), "M7,8=" + l);
}

}  // namespace
}  // namespace host
