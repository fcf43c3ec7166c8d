// Code page 437 <-> Unicode for names and host text (see codepage.h).
#include "platform/codepage.h"

namespace pc::cp437 {
namespace {

// Indexed directly by the byte, 0x00 to 0x1F. FromUtf8 does not search this table, so these glyphs
// convert one way only.
constexpr char16_t kLow[32] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

// Entry k belongs to byte 0x80 + k in both directions: ToUnicode and ToUtf8Name index it, FromUtf8
// searches it and turns the position back into the byte. Moving an entry therefore changes both
// conversions.
constexpr char16_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8,
    0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2,
    0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1,
    0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD,
    0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562,
    0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534,
    0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
    0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393,
    0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0,
    0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Three bytes are the longest form needed, since every table entry is below 0x10000. U+2500
// becomes E2 94 80.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Next code point of utf8 at i; false (and i past the bad byte) when invalid.
bool DecodeUtf8(std::string_view utf8, size_t& i, char32_t& cp) {
  // The lead byte is consumed before any check, so a caller that loops on failure still moves
  // forward. The caller must ensure i < utf8.size().
  const auto b0 = static_cast<uint8_t>(utf8[i++]);
  if (b0 < 0x80) {
    cp = b0;
    return true;
  }
  int extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : -1;
  if (extra < 0 || b0 >= 0xF8) return false;
  // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
  // following bytes. E2 94 80 starts as 2, then becomes 0x94, then 0x2500.
  cp = b0 & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= utf8.size()) return false;
    const auto b = static_cast<uint8_t>(utf8[i]);
    // i stays on the byte that broke the sequence, so it is decoded afresh next time: C3 41 gives
    // one failure and then 'A'.
    if ((b & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (b & 0x3F);
    ++i;
  }
  return true;
}

}  // namespace

char32_t ToUnicode(uint8_t ch) {
  if (ch < 0x20) return kLow[ch];
  // Must come before the ASCII test below, which would return 0x7F itself.
  if (ch == 0x7F) return 0x2302;
  if (ch < 0x80) return ch;
  return kHigh[ch - 0x80];
}

std::string ToUtf8Text(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char c : cp437) {
    const auto ch = static_cast<uint8_t>(c);
    if (ch == 0) continue;
    // Other control bytes turn into glyphs, so 0x1B comes out as U+2190 and not as an escape.
    if (ch == '\r' || ch == '\n' || ch == '\b' || ch == '\t' || ch == 7) {
      out += c;
    } else {
      AppendUtf8(out, ToUnicode(ch));
    }
  }
  return out;
}

std::string ToUtf8Name(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char c : cp437) {
    const auto ch = static_cast<uint8_t>(c);
    AppendUtf8(out, ch < 0x80 ? ch : kHigh[ch - 0x80]);
  }
  return out;
}

std::string FromUtf8(std::string_view utf8, bool& ok, char replacement) {
  ok = true;
  std::string out;
  // Enough for the whole result: each pass consumes at least one byte and appends exactly one.
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    char32_t cp = 0;
    if (!DecodeUtf8(utf8, i, cp)) {
      ok = false;
      out += replacement;
      continue;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
      continue;
    }
    // Only the upper half is searched, so this reverses ToUtf8Name but not ToUtf8Text: U+263A, the
    // glyph of 0x01, counts as not found. U+2500 is found at 68 and gives 0xC4.
    int found = -1;
    for (int k = 0; k < 128; ++k) {
      if (kHigh[k] == cp) {
        found = k;
        break;
      }
    }
    if (found < 0) {
      ok = false;
      out += replacement;
    } else {
      out += static_cast<char>(0x80 + found);
    }
  }
  return out;
}

uint8_t Upper(uint8_t ch) {
  if (ch >= 'a' && ch <= 'z') return static_cast<uint8_t>(ch - 'a' + 'A');
  switch (ch) {
    case 0x81: return 0x9A;  // u umlaut
    case 0x82: return 0x90;  // e acute
    case 0x84: return 0x8E;  // a umlaut
    case 0x86: return 0x8F;  // a ring
    case 0x87: return 0x80;  // c cedilla
    case 0x91: return 0x92;  // ae
    case 0x94: return 0x99;  // o umlaut
    case 0xA4: return 0xA5;  // n tilde
    // Accented letters without a capital in the code page, such as 0x83, stay as they are.
    default: return ch;
  }
}

std::string Upper(std::string_view text) {
  std::string out(text);
  // The cast to uint8_t selects the byte overload and keeps bytes from 0x80 up from turning
  // negative where char is signed.
  for (char& c : out) c = static_cast<char>(Upper(static_cast<uint8_t>(c)));
  return out;
}

}  // namespace pc::cp437
