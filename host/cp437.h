// Code page 437 <-> Unicode, and the UTF-8 helpers the front ends and tests
// use to move text between the PC's screen and the host terminal.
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

// ---- UTF-8 ----
void AppendUtf8(char32_t cp, std::string& out);
// Length of the sequence a lead byte starts (1..4), or 0 for a byte that
// cannot start one (a continuation byte, 0xC0, 0xC1, 0xF5..0xFF).
int Utf8SequenceLength(uint8_t lead);
// Decodes the sequence at text[pos] and advances pos past it. Returns false
// (pos advanced by one byte) for an invalid, overlong or truncated sequence.
bool DecodeUtf8(std::string_view text, size_t& pos, char32_t& cp);

}  // namespace host
