// PSF console fonts (version 1 and 2, gzip-compressed or not) as the
// window front end draws text with them: 256 glyphs 8 pixels wide, in code
// page 437 order. A font whose Unicode table shows another order has its
// glyphs picked by the characters code page 437 gives each position.
//
// Format notes: PSF1 is a 4-byte header (36 04, mode, bytes per glyph) with
// 256 glyphs (512 when mode bit 0 is set) of one byte per scan line, then,
// when mode bit 1 is set, a Unicode table of 16-bit code points per glyph,
// each list ended by FFFF (FFFE starts sequences). PSF2 has a 32-byte header
// (72 B5 4A 86, version, header size, flags, glyph count, bytes per glyph,
// height, width) and its table in UTF-8, each list ended by FF (FE starts
// sequences).
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace host {

inline constexpr const char* kDefaultFontPath = "/usr/share/consolefonts/default8x16.psf.gz";
inline constexpr int kMaxFontHeight = 32;  // the VGA's limit

struct TextFont {
  int height = 0;             // scan lines per glyph
  std::vector<uint8_t> rows;  // 256 * height bytes, bit 7 the leftmost pixel
  const uint8_t* Glyph(uint8_t ch) const { return rows.data() + static_cast<size_t>(ch) * height; }
};

// Parses the bytes of an uncompressed PSF file. False with the reason
// ("not a PSF font", "the glyph data is cut short" ...) for anything else.
bool ParsePsfFont(std::string_view bytes, TextFont& font, std::string& reason);

// Reads a font file (gzip-compressed or not). False with a message that
// starts with the path ("PATH: no such file") when it is missing,
// unreadable or not a usable font.
bool LoadPsfFont(const std::filesystem::path& path, TextFont& font, std::string& error);

}  // namespace host
