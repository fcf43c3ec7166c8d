// The front ends' code page 437 conversions, on the platform's glyph table
// and UTF-8 decoder.
#include "host/cp437.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "platform/codepage.h"
#include "platform/utf8.h"

namespace host {
namespace {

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
    for (int i = 1; i < 256; ++i) {
      if (i >= 0x20 && i < 0x7F) continue;
      t.emplace_back(pc::cp437::ToUnicode(static_cast<uint8_t>(i)), static_cast<uint8_t>(i));
    }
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

char32_t Cp437ToUnicode(uint8_t ch) { return ch == 0 ? U' ' : pc::cp437::ToUnicode(ch); }

std::string Cp437ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) pc::utf8::Append(Cp437ToUnicode(static_cast<uint8_t>(c)), out);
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
    out.push_back(static_cast<char>(pc::utf8::Decode(utf8, pos, cp) ? UnicodeToCp437(cp) : '?'));
  }
  return out;
}

}  // namespace host
