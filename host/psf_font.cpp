// Reading PSF1 and PSF2 fonts; the format notes are in the header.
#include "host/psf_font.h"

#include <zlib.h>

#include <cstring>
#include <map>

#include "host/cp437.h"
#include "platform/utf8.h"

namespace host {
namespace {

constexpr uint8_t kPsf1Magic[2] = {0x36, 0x04};
constexpr uint8_t kPsf2Magic[4] = {0x72, 0xB5, 0x4A, 0x86};
constexpr uint8_t kPsf1Mode512 = 0x01, kPsf1ModeTable = 0x02, kPsf1ModeSequences = 0x04;
constexpr uint32_t kPsf2HasTable = 0x01;
constexpr size_t kPsf2HeaderBytes = 32;
constexpr size_t kMaxFileBytes = 1 << 22;  // far beyond any console font
constexpr int kGlyphs = 256;

// Assembles four bytes, lowest first, so 20 01 00 00 gives 0x120 on any host. The inner cast to
// uint8_t keeps a byte of 0x80 or more from sign-extending into the higher bits. There is no
// bounds check: the caller must know that at + 4 bytes exist.
uint32_t Le32(std::string_view b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

// What both header forms reduce to, so the later steps need not know which one they read. The
// defaults for width and utf8_table are the PSF1 values; only the PSF2 branch changes them.
struct Layout {
  size_t glyphs_at = 0, glyph_count = 0, glyph_bytes = 0;
  int height = 0, width = 8;
  bool has_table = false, utf8_table = false;
};

// Checks the header alone; whether the glyph data really fits the file is left to ParsePsfFont. On
// failure the reason is set and the layout keeps its defaults.
bool ReadHeader(std::string_view b, Layout& l, std::string& reason) {
  if (b.size() >= 4 && std::memcmp(b.data(), kPsf1Magic, 2) == 0) {
    const auto mode = static_cast<uint8_t>(b[2]);
    l.glyphs_at = 4;
    l.glyph_count = (mode & kPsf1Mode512) ? 512 : 256;
    l.glyph_bytes = static_cast<uint8_t>(b[3]);
    // Eight pixels make one byte per row, so the bytes per glyph are also the height.
    l.height = static_cast<int>(l.glyph_bytes);
    l.has_table = (mode & (kPsf1ModeTable | kPsf1ModeSequences)) != 0;
    return true;
  }
  if (b.size() >= 4 && std::memcmp(b.data(), kPsf2Magic, 4) == 0) {
    if (b.size() < kPsf2HeaderBytes) {
      reason = "the PSF2 header is cut short";
      return false;
    }
    const uint32_t header = Le32(b, 8), flags = Le32(b, 12), count = Le32(b, 16);
    const uint32_t bytes = Le32(b, 20), height = Le32(b, 24), width = Le32(b, 28);
    // A header longer than 32 bytes is accepted, and the glyphs then start at its stated end. The
    // upper limits also keep the later products small: 65536 glyphs of 256 rows by 32 bytes is
    // 2^29.
    if (header < kPsf2HeaderBytes || header > b.size() || count > 65536 || height > 256 || width > 256) {
      reason = "the PSF2 header is damaged";
      return false;
    }
    // Rows are padded to whole bytes: a 12 by 16 glyph needs 16 * ((12 + 7) / 8) = 32 bytes.
    if (bytes != height * ((width + 7) / 8)) {
      reason = "the PSF2 glyph size does not match its width and height";
      return false;
    }
    l.glyphs_at = header;
    l.glyph_count = count;
    l.glyph_bytes = bytes;
    l.height = static_cast<int>(height);
    l.width = static_cast<int>(width);
    l.has_table = (flags & kPsf2HasTable) != 0;
    l.utf8_table = true;
    return true;
  }
  reason = "not a PSF font";
  return false;
}

// The single code points the table gives each glyph (sequences are left out).
std::vector<std::vector<char32_t>> ReadTable(std::string_view t, const Layout& l) {
  // Sized up front, so a table that ends early leaves the remaining glyphs with empty lists
  // instead of failing the font.
  std::vector<std::vector<char32_t>> table(l.glyph_count);
  size_t pos = 0;
  for (size_t glyph = 0; glyph < l.glyph_count && pos < t.size(); ++glyph) {
    // Starts afresh for each glyph: once a sequence marker is met, everything up to that glyph's
    // terminator is skipped.
    bool sequences = false;
    while (pos < t.size()) {
      if (l.utf8_table) {
        const auto b = static_cast<uint8_t>(t[pos]);
        // 0xFF and 0xFE never occur in UTF-8, so they can be tested before decoding without being
        // mistaken for part of a character.
        if (b == 0xFF) {
          ++pos;
          break;
        }
        if (b == 0xFE) {
          sequences = true;
          ++pos;
          continue;
        }
        char32_t cp = 0;
        // Decode runs even inside a sequence, because it is what moves pos past the character;
        // only the storing is skipped.
        if (pc::utf8::Decode(t, pos, cp) && !sequences) table[glyph].push_back(cp);
      } else {
        if (pos + 2 > t.size()) return table;
        // PSF1 entries are 16-bit values, low byte first: 41 00 is U+0041.
        const auto v = static_cast<char32_t>(static_cast<uint8_t>(t[pos]) | static_cast<uint8_t>(t[pos + 1]) << 8);
        pos += 2;
        if (v == 0xFFFF) break;
        if (v == 0xFFFE) {
          sequences = true;
        } else if (!sequences) {
          table[glyph].push_back(v);
        }
      }
    }
  }
  return table;
}

bool Lists(const std::vector<char32_t>& codes, char32_t cp) {
  for (char32_t c : codes) {
    if (c == cp) return true;
  }
  return false;
}

// For each code page 437 position, the glyph to show: the position itself
// when the font is in that order (nine in ten of the printable positions
// carry their code page 437 character), else the glyph the table names.
std::vector<size_t> Cp437Order(const std::vector<std::vector<char32_t>>& table) {
  // Indexes table[c] for all 256 positions, so the table needs at least that many entries;
  // ParsePsfFont turns smaller fonts away first.
  std::vector<size_t> order(kGlyphs);
  int in_place = 0;
  for (int c = 0; c < kGlyphs; ++c) {
    order[c] = static_cast<size_t>(c);
    if (c >= 0x20 && Lists(table[c], Cp437ToUnicode(static_cast<uint8_t>(c)))) ++in_place;
  }
  // Of the 224 positions from 0x20 up, 202 must match: 202 * 10 = 2020 reaches 224 * 9 = 2016,
  // while 201 falls short.
  if (in_place * 10 >= (kGlyphs - 0x20) * 9) return order;
  std::map<char32_t, size_t> glyph_of;
  // Runs from the last glyph down to 0, so lower numbers overwrite higher ones. Glyphs past 255
  // take part too, which lets a 512-glyph font supply characters from its upper half.
  for (size_t g = table.size(); g-- > 0;) {
    for (char32_t cp : table[g]) glyph_of[cp] = g;  // the first glyph that lists it wins
  }
  for (int c = 0; c < kGlyphs; ++c) {
    const auto found = glyph_of.find(Cp437ToUnicode(static_cast<uint8_t>(c)));
    // A character the table doesn't list keeps the glyph at its own position.
    if (found != glyph_of.end()) order[c] = found->second;
  }
  return order;
}

}  // namespace

// Validates everything before it touches font, so a rejected file leaves the caller's font as it
// was. The result is always 256 glyphs in code page 437 order, one byte per row, whatever the
// count or order in the file.
bool ParsePsfFont(std::string_view bytes, TextFont& font, std::string& reason) {
  Layout l;
  if (!ReadHeader(bytes, l, reason)) return false;
  if (l.width != 8) {
    reason = "its glyphs are " + std::to_string(l.width) + " pixels wide, not 8";
    return false;
  }
  if (l.height < 1 || l.height > kMaxFontHeight) {
    reason = "its glyphs are " + std::to_string(l.height) + " lines high (1 to " +
             std::to_string(kMaxFontHeight) + " can be shown)";
    return false;
  }
  if (l.glyph_count < kGlyphs) {
    reason = "it has " + std::to_string(l.glyph_count) + " glyphs, fewer than 256";
    return false;
  }
  // This check also makes the substr below valid: the Unicode table starts right where the glyphs
  // end.
  const size_t glyph_end = l.glyphs_at + l.glyph_count * l.glyph_bytes;
  if (glyph_end > bytes.size()) {
    reason = "the glyph data is cut short";
    return false;
  }
  std::vector<size_t> order(kGlyphs);
  for (int c = 0; c < kGlyphs; ++c) order[c] = static_cast<size_t>(c);
  if (l.has_table) order = Cp437Order(ReadTable(bytes.substr(glyph_end), l));
  font.height = l.height;
  font.rows.assign(static_cast<size_t>(kGlyphs) * l.height, 0);
  for (int c = 0; c < kGlyphs; ++c) {
    // With the width fixed at 8, glyph_bytes equals height, so each copy fills exactly one slot:
    // at height 16, position 0x41 lands at offset 65 * 16 = 1040.
    std::memcpy(font.rows.data() + static_cast<size_t>(c) * l.height,
                bytes.data() + l.glyphs_at + order[c] * l.glyph_bytes, l.glyph_bytes);
  }
  return true;
}

// Wraps the reasons from ParsePsfFont with the file's name, so error can be shown as it stands.
bool LoadPsfFont(const std::filesystem::path& path, TextFont& font, std::string& error) {
  const std::string name = path.string();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    error = name + ": " +
            (std::filesystem::exists(path, ec) ? "not a file" : "no such file");
    return false;
  }
  gzFile in = gzopen(name.c_str(), "rb");  // reads uncompressed files as they are
  if (in == nullptr) {
    error = name + ": cannot be read: " + std::strerror(errno);
    return false;
  }
  std::string bytes;
  char buffer[16384];
  int n = 0;
  // The size is tested before each read, so memory use ends at most one buffer past the limit.
  // That overshoot is what lets the check below tell a file that is too large from one that just
  // fits.
  while (bytes.size() <= kMaxFileBytes && (n = gzread(in, buffer, sizeof buffer)) > 0) {
    bytes.append(buffer, static_cast<size_t>(n));
  }
  int code = Z_OK;
  const char* zmessage = n < 0 ? gzerror(in, &code) : nullptr;
  // Copied before gzclose, which frees the memory gzerror's message lives in.
  const std::string gz_reason = zmessage != nullptr ? zmessage : "";
  gzclose(in);
  if (n < 0) {
    error = name + ": damaged compressed data (" + gz_reason + ")";
    return false;
  }
  if (bytes.size() > kMaxFileBytes) {
    error = name + ": too large for a console font";
    return false;
  }
  std::string reason;
  if (!ParsePsfFont(bytes, font, reason)) {
    error = name + ": " + reason;
    return false;
  }
  return true;
}

}  // namespace host
