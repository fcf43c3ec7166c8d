// The US keyboard layout as scan codes: which key types each ASCII character.
#include "host/scan_codes.h"

#include <array>

namespace host::scan {
namespace {

// Key rows of the US layout: unshifted and shifted characters, and the scan
// code of the first key of the row; the keys of a row are numbered on.
struct KeyRow {
  const char* plain;
  const char* shifted;
  uint8_t first_scan;
};
constexpr KeyRow kRows[] = {
    {"1234567890-=", "!@#$%^&*()_+", 0x02},
    {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
    {"\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B},
};

std::array<uint8_t, 128> BuildAsciiTable() {
  std::array<uint8_t, 128> table{};
  for (const KeyRow& row : kRows) {
    for (int i = 0; row.plain[i]; ++i) {
      auto scan = static_cast<uint8_t>(row.first_scan + i);
      table[static_cast<uint8_t>(row.plain[i])] = scan;
      table[static_cast<uint8_t>(row.shifted[i])] = scan;
    }
  }
  table[' '] = kSpace;
  // Control characters come from Ctrl with the letter (or symbol) key
  // that lies 0x40 above them; a few have keys of their own.
  for (int c = 1; c < 0x20; ++c) table[c] = table[c + 0x40];
  table[0x00] = kNul;
  table[0x08] = kBackspace;
  table[0x09] = kTab;
  table[0x0A] = kEnter;  // Ctrl-Enter
  table[0x0D] = kEnter;
  table[0x1B] = kEsc;
  table[0x1E] = 0x07;    // Ctrl-^ is Ctrl-6
  table[0x1F] = 0x0C;    // Ctrl-_ is Ctrl-minus
  table[0x7F] = kBackspace;  // Ctrl-Backspace
  return table;
}

const std::array<uint8_t, 128>& AsciiTable() {
  static const std::array<uint8_t, 128> table = BuildAsciiTable();
  return table;
}

}  // namespace

uint8_t ForAscii(uint8_t ch) { return ch < 0x80 ? AsciiTable()[ch] : 0; }

uint8_t ForAlt(uint8_t ch) {
  if (ch >= '1' && ch <= '9') return static_cast<uint8_t>(kAlt1 + (ch - '1'));
  switch (ch) {
    case '0': return static_cast<uint8_t>(kAlt1 + 9);
    case '-': case '_': return kAltMinus;
    case '=': case '+': return kAltEquals;
    default: break;
  }
  if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) return ForAscii(ch);
  switch (ch) {
    case '[': case '{': case ']': case '}': case ';': case ':': case '\'': case '"':
    case '`': case '~': case '\\': case '|': case ',': case '<': case '.': case '>':
    case '/': case '?':
      return ForAscii(ch);
    default:
      return 0;
  }
}

}  // namespace host::scan
