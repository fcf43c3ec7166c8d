// Code page 437 <-> Unicode.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace host {

char32_t Cp437ToUnicode(uint8_t ch);       // glyphs, including 0x00..0x1F and 0x7F as the PC shows them
std::string Cp437ToUtf8(std::string_view text);
// Best-effort reverse mapping; '?' for characters with no CP437 glyph.
uint8_t UnicodeToCp437(char32_t cp);
std::string Utf8ToCp437(std::string_view utf8);

}  // namespace host
