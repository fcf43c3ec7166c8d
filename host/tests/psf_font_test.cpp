// PSF fonts: both versions, compressed or not, glyph order from the
// Unicode table, and every way a file can be unusable, each reported with
// its path.
#include "host/psf_font.h"

#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "host/cp437.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// Glyph c of a made-up font: every line holds c (so a glyph says where it came from).
std::string Glyphs(int count, int height) {
  std::string g;
  for (int c = 0; c < count; ++c) g.append(static_cast<size_t>(height), static_cast<char>(c));
  return g;
}

std::string Psf1(int height, const std::string& table = "", bool glyphs512 = false) {
  const char mode = static_cast<char>((glyphs512 ? 1 : 0) | (table.empty() ? 0 : 2));
  return std::string("\x36\x04", 2) + mode + static_cast<char>(height) + Glyphs(glyphs512 ? 512 : 256, height) + table;
}

std::string Le32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
  return s;
}

std::string Psf2(uint32_t count, uint32_t height, uint32_t width, const std::string& table = "") {
  const uint32_t bytes = height * ((width + 7) / 8);
  std::string glyphs;
  for (uint32_t c = 0; c < count; ++c) glyphs.append(bytes, static_cast<char>(c));
  return "\x72\xB5\x4A\x86" + Le32(0) + Le32(32) + Le32(table.empty() ? 0 : 1) + Le32(count) + Le32(bytes) +
         Le32(height) + Le32(width) + glyphs + table;
}

// A PSF1 table listing one code point per glyph.
std::string Psf1Table(const std::vector<char16_t>& codes) {
  std::string t;
  for (char16_t cp : codes) {
    t.push_back(static_cast<char>(cp & 0xFF));
    t.push_back(static_cast<char>(cp >> 8));
    t.append("\xFF\xFF");
  }
  return t;
}

class PsfFontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tolvan-font-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path Write(const std::string& name, const std::string& bytes, bool gzip = false) {
    const fs::path p = dir_ / name;
    if (gzip) {
      gzFile out = gzopen(p.c_str(), "wb");
      gzwrite(out, bytes.data(), static_cast<unsigned>(bytes.size()));
      gzclose(out);
    } else {
      std::ofstream(p, std::ios::binary) << bytes;
    }
    return p;
  }
  fs::path dir_;
};

TEST_F(PsfFontTest, ReadsBothVersionsCompressedOrNot) {
  const struct {
    const char* name;
    std::string bytes;
    bool gzip;
    int height;
  } cases[] = {
      {"a.psf", Psf1(16), false, 16},
      {"b.psf.gz", Psf1(14), true, 14},
      {"c.psf", Psf1(8, "", true), false, 8},  // 512 glyphs: the first 256
      {"d.psf.gz", Psf2(256, 16, 8), true, 16},
      {"e.psf", Psf2(512, 8, 8), false, 8},
  };
  for (const auto& c : cases) {
    TextFont font;
    std::string error;
    ASSERT_TRUE(LoadPsfFont(Write(c.name, c.bytes, c.gzip), font, error)) << c.name << ": " << error;
    EXPECT_EQ(font.height, c.height) << c.name;
    EXPECT_EQ(font.rows.size(), 256u * c.height) << c.name;
    EXPECT_EQ(font.Glyph(0x41)[0], 0x41) << c.name;
    EXPECT_EQ(font.Glyph(0xFF)[c.height - 1], 0xFF) << c.name;
  }
}

TEST_F(PsfFontTest, GlyphOrderFollowsTheUnicodeTable) {
  // A font in code page 437 order is taken as it is, even where its table
  // also lists a character at another glyph.
  std::vector<char16_t> cp437;
  for (int c = 0; c < 256; ++c) cp437.push_back(static_cast<char16_t>(Cp437ToUnicode(static_cast<uint8_t>(c))));
  cp437[0x10] = u'\u2500';
  TextFont font;
  std::string reason;
  ASSERT_TRUE(ParsePsfFont(Psf1(16, Psf1Table(cp437)), font, reason)) << reason;
  EXPECT_EQ(font.Glyph(0xC4)[0], 0xC4);
  EXPECT_EQ(font.Glyph(0x10)[0], 0x10);

  // Too few positions match: this one is reordered by its table. Latin-1
  // order: glyph 0xC4 is Ä, which code page 437 has at 0x8E; the box line
  // U+2500 is glyph 0x10 here.
  std::vector<char16_t> latin1;
  for (int c = 0; c < 256; ++c) latin1.push_back(static_cast<char16_t>(c));
  latin1[0x10] = u'\u2500';
  ASSERT_TRUE(ParsePsfFont(Psf1(16, Psf1Table(latin1)), font, reason)) << reason;
  EXPECT_EQ(font.Glyph(0x8E)[0], 0xC4);  // Ä
  EXPECT_EQ(font.Glyph(0xC4)[0], 0x10);  // ─
  EXPECT_EQ(font.Glyph(0x41)[0], 0x41);
  EXPECT_EQ(font.Glyph(0xB0)[0], 0xB0) << "a character the font lacks keeps its own position";

  // PSF2 tables are UTF-8; sequences after FE are left out.
  std::string utf8_table;
  for (int c = 0; c < 256; ++c) {
    if (c == 0x10) {
      utf8_table += "\xE2\x94\x80";  // U+2500
    } else if (c < 0x80) {
      utf8_table += static_cast<char>(c);
    } else {
      utf8_table += static_cast<char>(0xC0 | (c >> 6));
      utf8_table += static_cast<char>(0x80 | (c & 0x3F));
    }
    if (c == 0x20) utf8_table += "\xFE\x41\xCC\x81";  // a sequence: not a single code point
    utf8_table += '\xFF';
  }
  ASSERT_TRUE(ParsePsfFont(Psf2(256, 16, 8, utf8_table), font, reason)) << reason;
  EXPECT_EQ(font.Glyph(0xC4)[0], 0x10);
  EXPECT_EQ(font.Glyph(0x8E)[0], 0xC4);
}

TEST_F(PsfFontTest, UnusableFilesAreReportedWithTheirPath) {
  std::string bad_gzip = std::string("\x1F\x8B\x08\x00", 4) + std::string(40, '\x55');
  const struct {
    const char* name;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"text.psf", "not a font at all", "not a PSF font"},
      {"empty.psf", "", "not a PSF font"},
      {"short.psf", Psf1(16).substr(0, 1000), "cut short"},
      {"header.psf", Psf2(256, 16, 8).substr(0, 20), "header is cut short"},
      {"wide.psf", Psf2(256, 16, 9), "9 pixels wide"},
      {"few.psf", Psf2(128, 16, 8), "fewer than 256"},
      {"tall.psf", Psf1(40), "40 lines high"},
      {"size.psf", [] { std::string f = Psf2(256, 16, 8); f[20] = 17; return f; }(), "glyph size"},
      {"broken.psf.gz", bad_gzip, "damaged"},
  };
  for (const auto& c : cases) {
    const fs::path p = Write(c.name, c.bytes);
    TextFont font;
    std::string error;
    EXPECT_FALSE(LoadPsfFont(p, font, error)) << c.name;
    EXPECT_EQ(error.rfind(p.string() + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
  }
  TextFont font;
  std::string error;
  EXPECT_FALSE(LoadPsfFont(dir_ / "missing.psf", font, error));
  EXPECT_EQ(error, (dir_ / "missing.psf").string() + ": no such file");
  EXPECT_FALSE(LoadPsfFont(dir_, font, error));
  EXPECT_EQ(error, dir_.string() + ": not a file");
}

TEST_F(PsfFontTest, TheDefaultVgaFont) {
  if (!fs::exists(kDefaultFontPath)) GTEST_SKIP() << kDefaultFontPath << " is absent (Debian package console-data)";
  TextFont font;
  std::string error;
  ASSERT_TRUE(LoadPsfFont(kDefaultFontPath, font, error)) << error;
  EXPECT_EQ(font.height, 16);
  // The full block is solid; the space and the upper half block are what they say.
  for (int y = 0; y < 16; ++y) {
    EXPECT_EQ(font.Glyph(0xDB)[y], 0xFF);
    EXPECT_EQ(font.Glyph(0x20)[y], 0x00);
  }
  EXPECT_EQ(font.Glyph(0xDF)[0], 0xFF);
  EXPECT_EQ(font.Glyph(0xDF)[15], 0x00);
}

}  // namespace
}  // namespace host
