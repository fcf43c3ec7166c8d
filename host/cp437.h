// Code page 437 <-> Unicode as the front ends and tests use it to move text
// between the PC's screen and the host terminal; UTF-8 itself is
// platform/utf8.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// The glyph the PC shows for a character, including 0x01..0x1F and 0x7F
// (smileys, card suits, arrows, the house); 0x00 shows as a blank.
char32_t Cp437ToUnicode(uint8_t ch);
std::string Cp437ToUtf8(std::string_view text);

// Best-effort reverse mapping: every glyph above maps back; U+0000..U+007F
// stay themselves (so control characters survive); a few look-alikes
// (typographic quotes and dashes, Greek beta and mu, rounded box corners ...)
// map to the nearest CP437 character. Returns false / '?' for characters
// with no CP437 form.
bool UnicodeToCp437(char32_t cp, uint8_t& ch);
uint8_t UnicodeToCp437(char32_t cp);
// Invalid UTF-8 bytes and unmappable characters become '?'.
std::string Utf8ToCp437(std::string_view utf8);

}  // namespace host
