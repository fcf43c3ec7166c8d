// Strict UTF-8 (see utf8.h).
#include "platform/utf8.h"

namespace pc::utf8 {

// Translates between UTF-8 bytes and code points and makes text displayable. Decode takes the
// expected length from SequenceLength, gathers the continuation bytes and then judges the
// resulting value. Printable walks a whole text through Decode and escapes whatever it rejects. No
// state is kept between calls; the position belongs to the caller.
int SequenceLength(uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xC2) return 0;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF5) return 4;
  return 0;
}

// The caller must pass pos below text.size(), because the lead byte is read unchecked. cp is
// written only on success.
bool Decode(std::string_view text, size_t& pos, char32_t& cp) {
  const auto lead = static_cast<uint8_t>(text[pos]);
  const int length = SequenceLength(lead);
  if (length == 0 || pos + static_cast<size_t>(length) > text.size()) {
    ++pos;
    return false;
  }
  if (length == 1) {
    cp = lead;
    ++pos;
    return true;
  }
  // The shift leaves the lead byte's payload bits: length 2 gives mask 0x1F, 3 gives 0x0F, 4 gives
  // 0x07.
  char32_t value = lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    const auto next = static_cast<uint8_t>(text[pos + static_cast<size_t>(i)]);
    if ((next & 0xC0) != 0x80) {
      ++pos;
      return false;
    }
    value = (value << 6) | (next & 0x3F);
  }
  // Smallest value each length may carry, indexed by length: E0 80 80 decodes to 0, below 0x800,
  // and is refused as overlong.
  static constexpr char32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kMinimum[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    ++pos;
    return false;
  }
  cp = value;
  pos += static_cast<size_t>(length);
  return true;
}

void Append(char32_t cp, std::string& out) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    // U+00E9 becomes C3 A9: 0xC0 | 3, then 0x80 | 0x29.
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

namespace {
void AppendEscaped(uint8_t b, std::string& out) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += "\\x";
  out += kDigits[b >> 4];
  out += kDigits[b & 15];
}
}  // namespace

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t start = pos;
    char32_t cp = 0;
    // A failed Decode moves on one byte, so a cut-off E2 82 comes out as two escapes, "\xe2\x82".
    if (!Decode(text, pos, cp)) {
      AppendEscaped(static_cast<uint8_t>(text[start]), out);
    } else if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F)) {
      // A C1 control is shown by its code point, as its two bytes mean one character.
      AppendEscaped(static_cast<uint8_t>(cp), out);
    } else {
      out.append(text.substr(start, pos - start));
    }
  }
  return out;
}

}  // namespace pc::utf8
