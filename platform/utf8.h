// UTF-8 as the host speaks it, for the whole tree (DOS names, the host
// terminal, the front ends' keys and text). Decoding is strict, as the
// host's tools are: overlong forms ("\xC0\xAE" is not "."), UTF-16
// surrogates, values above U+10FFFF and cut-off sequences are invalid, so a
// host name can never decode into "/", "\" or "..".
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pc::utf8 {

// Length of the sequence a lead byte starts (1..4), or 0 for a byte that
// cannot start one (a continuation byte, 0xC0, 0xC1, 0xF5..0xFF).
int SequenceLength(uint8_t lead);
// Decodes the sequence at text[pos] and advances pos past it. Returns false
// (pos advanced by one byte) for an invalid, overlong or truncated sequence.
bool Decode(std::string_view text, size_t& pos, char32_t& cp);
// Appends cp; surrogates and values above U+10FFFF become U+FFFD.
void Append(char32_t cp, std::string& out);

// Text that is safe to show on the host terminal: control characters (C0,
// DEL and the C1 range U+0080..U+009F) and bytes that are not valid UTF-8
// become "\xNN"; everything else stays as it is. For messages that quote a
// file's content or a name from outside.
std::string Printable(std::string_view text);

}  // namespace pc::utf8
