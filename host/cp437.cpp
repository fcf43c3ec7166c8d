// The code page 437 glyph table and UTF-8 conversion.
#include "host/cp437.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace host {
namespace {

constexpr char16_t kLow[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

constexpr char16_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Characters without a glyph of their own that have an obvious stand-in.
constexpr std::pair<char16_t, uint8_t> kLookAlikes[] = {
    {0x03B2, 0xE1},  // Greek beta -> sharp s
    {0x03BC, 0xE6},  // Greek mu -> micro sign
    {0x2211, 0xE4},  // n-ary summation -> Sigma
    {0x2126, 0xEA},  // ohm sign -> Omega
    {0x2205, 0xED},  // empty set -> phi
    {0x03D5, 0xED},  // phi symbol
    {0x2208, 0xEE},  // element of -> epsilon
    {0x2203, 0xEE},
    {0x220E, 0xFE},  // end of proof -> small square
    {0x25AA, 0xFE},
    {0x2027, 0xFA},
    {0x2018, '\''}, {0x2019, '\''}, {0x201A, '\''}, {0x2032, '\''},
    {0x201C, '"'},  {0x201D, '"'},  {0x201E, '"'},  {0x2033, '"'},
    {0x2010, '-'},  {0x2011, '-'},  {0x2012, '-'},  {0x2013, '-'},  {0x2014, '-'},
    {0x2212, '-'},
    {0x2039, '<'},  {0x203A, '>'},
    {0x00D7, 'x'},
    {0x2044, '/'},
    {0x2215, '/'},
    {0x256D, 0xDA}, {0x256E, 0xBF}, {0x256F, 0xD9}, {0x2570, 0xC0},  // rounded corners
    {0x2501, 0xC4}, {0x2503, 0xB3},                                  // heavy lines
    {0x250F, 0xDA}, {0x2513, 0xBF}, {0x2517, 0xC0}, {0x251B, 0xD9},
    {0x00A6, 0xB3},  // broken bar
};

// Unicode -> CP437 for everything above U+007F, sorted for binary search.
const std::vector<std::pair<char32_t, uint8_t>>& ReverseTable() {
  static const std::vector<std::pair<char32_t, uint8_t>> table = [] {
    std::vector<std::pair<char32_t, uint8_t>> t;
    for (const auto& [cp, ch] : kLookAlikes) t.emplace_back(cp, ch);
    for (int i = 1; i < 32; ++i) t.emplace_back(kLow[i], static_cast<uint8_t>(i));
    t.emplace_back(0x2302, 0x7F);
    for (int i = 0; i < 128; ++i) t.emplace_back(kHigh[i], static_cast<uint8_t>(0x80 + i));
    // The real glyphs were added last; stable_sort keeps their order, and
    // the last entry of a run of equal code points is the one kept.
    std::stable_sort(t.begin(), t.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<char32_t, uint8_t>> unique;
    for (const auto& entry : t) {
      if (!unique.empty() && unique.back().first == entry.first) {
        unique.back() = entry;
      } else {
        unique.push_back(entry);
      }
    }
    return unique;
  }();
  return table;
}

}  // namespace

char32_t Cp437ToUnicode(uint8_t ch) {
  if (ch < 0x20) return kLow[ch];
  if (ch == 0x7F) return 0x2302;
  if (ch < 0x80) return ch;
  return kHigh[ch - 0x80];
}

std::string Cp437ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) AppendUtf8(Cp437ToUnicode(static_cast<uint8_t>(c)), out);
  return out;
}

bool UnicodeToCp437(char32_t cp, uint8_t& ch) {
  if (cp < 0x80) {
    ch = static_cast<uint8_t>(cp);
    return true;
  }
  const auto& table = ReverseTable();
  auto it = std::lower_bound(table.begin(), table.end(), cp,
                             [](const auto& entry, char32_t key) { return entry.first < key; });
  if (it == table.end() || it->first != cp) return false;
  ch = it->second;
  return true;
}

uint8_t UnicodeToCp437(char32_t cp) {
  uint8_t ch = '?';
  return UnicodeToCp437(cp, ch) ? ch : static_cast<uint8_t>('?');
}

std::string Utf8ToCp437(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) {
    char32_t cp = 0;
    out.push_back(static_cast<char>(DecodeUtf8(utf8, pos, cp) ? UnicodeToCp437(cp) : '?'));
  }
  return out;
}

void AppendUtf8(char32_t cp, std::string& out) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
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

int Utf8SequenceLength(uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xC2) return 0;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF5) return 4;
  return 0;
}

bool DecodeUtf8(std::string_view text, size_t& pos, char32_t& cp) {
  const auto lead = static_cast<uint8_t>(text[pos]);
  const int length = Utf8SequenceLength(lead);
  if (length == 0 || pos + length > text.size()) {
    ++pos;
    return false;
  }
  if (length == 1) {
    cp = lead;
    ++pos;
    return true;
  }
  char32_t value = lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    const auto next = static_cast<uint8_t>(text[pos + i]);
    if ((next & 0xC0) != 0x80) {
      ++pos;
      return false;
    }
    value = (value << 6) | (next & 0x3F);
  }
  static constexpr char32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kMinimum[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    ++pos;
    return false;
  }
  cp = value;
  pos += length;
  return true;
}

}  // namespace host
