// Code page 437 text inside the platform: DOS file names meet host (UTF-8)
// names, and DOS standard output reaches the host terminal while the screen
// is not shown. host/cp437.h builds the front ends' conversions on these
// tables; UTF-8 itself is platform/utf8.h.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace pc::cp437 {

char32_t ToUnicode(uint8_t ch);  // the PC's glyph, also for 0x01..0x1F and 0x7F
// Text as the host terminal should show it: CR, LF, BS, TAB and BEL stay
// control characters; NUL is dropped; everything else becomes its glyph.
std::string ToUtf8Text(std::string_view cp437);
// Names: bytes below 0x80 stay as they are, the rest become their glyph.
std::string ToUtf8Name(std::string_view cp437);
// Decodes UTF-8 (strictly, platform/utf8.h) into CP437; ok is cleared for
// invalid UTF-8 or characters with no CP437 form (replaced by replacement).
std::string FromUtf8(std::string_view utf8, bool& ok, char replacement = '_');
// DOS upper case for code page 437 (ASCII letters and the accented letters
// that have an upper-case form in the code page).
uint8_t Upper(uint8_t ch);
std::string Upper(std::string_view text);

}  // namespace pc::cp437
