// Whole screens of real ANSI and AVATAR art, rendered through EmuFeedByte
// and the direct-video hooks into video memory, compared with golden files
// in emulation/tests/golden/ (text as UTF-8, then attributes in hex, then
// the cursor). A file is fed up to its end-of-file mark (Ctrl-Z), as a
// system sending it would. Set TOLVAN_UPDATE_GOLDEN=1 to rewrite them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "emulation/emulation.h"
#include "emulation/tone_player.h"
#include "emulation/video_primitives.h"
#include "host/cp437.h"
#include "platform/bios.h"
#include "platform/machine.h"

namespace tolvan::test {
namespace {

namespace fs = std::filesystem;

fs::path FixturesDir() {
  if (const char* env = std::getenv("TOLVAN_FIXTURES")) return env;
  return TOLVAN_FIXTURES_DIR;
}

fs::path GoldenDir() { return fs::path(TOLVAN_SOURCE_DIR) / "emulation/tests/golden"; }

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

enum class Type { kAnsi, kAvt1 };

std::string RenderScreen(const std::string& art, Type type) {
  pc::ResetMachine();
  EmuStartup();
  EmuSetHooks(VideoHooks());
  VideoFindSegment();
  VideoFillRegion(1, 1, 80, 25, 7, ' ');
  if (type == Type::kAnsi) EmuSelectAnsi();
  for (unsigned char b : art) {
    if (b == 0x1A) break;
    EmuFeedByte(b);
  }
  std::string out;
  for (uint8_t y = 1; y <= 25; ++y) {
    std::string row;
    for (uint8_t x = 1; x <= 80; ++x) {
      uint8_t attr, ch;
      VideoReadCell(x, y, attr, ch);
      row += static_cast<char>(ch);
    }
    out += host::Cp437ToUtf8(row) + "\n";
  }
  out += "\n";
  for (uint8_t y = 1; y <= 25; ++y) {
    for (uint8_t x = 1; x <= 80; ++x) {
      uint8_t attr, ch;
      VideoReadCell(x, y, attr, ch);
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02X", attr);
      out += hex;
    }
    out += "\n";
  }
  uint8_t cx, cy;
  pc::bios::CursorPos(cx, cy);
  out += "cursor " + std::to_string(cx + 1) + " " + std::to_string(cy + 1) + "\n";
  emu::RemoveNoteTimer();
  return out;
}

struct GoldenCase {
  const char* fixture;  // relative to the ansi fixtures folder
  Type type;
  const char* golden;
};

// Each of these screens matched the reference picture of the same name in
// the fixtures' icy/ref-png/ cell for cell (check_goldens.py).
const GoldenCase kGoldens[] = {
    {"icy/x-news_bug.ans", Type::kAnsi, "x-news_bug.txt"},
    {"icy/cp_1.ans", Type::kAnsi, "cp_1.txt"},
    {"icy/issue_158.ans", Type::kAnsi, "issue_158.txt"},
    {"icy/20fobmain.ans", Type::kAnsi, "20fobmain.txt"},
    {"icy/parrot2.avt", Type::kAvt1, "parrot2.txt"},
    {"icy/wild1.avt", Type::kAvt1, "wild1.txt"},
};

TEST(GoldenScreens, RealArt) {
  const fs::path dir = FixturesDir() / "ansi";
  if (!fs::is_directory(dir)) GTEST_SKIP() << "fixtures folder " << dir << " not found";
  const bool update = std::getenv("TOLVAN_UPDATE_GOLDEN") != nullptr;
  for (const auto& c : kGoldens) {
    SCOPED_TRACE(c.fixture);
    const fs::path art = dir / c.fixture;
    ASSERT_TRUE(fs::exists(art)) << art;
    const std::string screen = RenderScreen(ReadFile(art), c.type);
    const fs::path golden = GoldenDir() / c.golden;
    if (update) {
      std::ofstream(golden, std::ios::binary) << screen;
      continue;
    }
    ASSERT_TRUE(fs::exists(golden)) << golden << " missing (TOLVAN_UPDATE_GOLDEN=1 writes it)";
    EXPECT_EQ(screen, ReadFile(golden)) << "screen of " << c.fixture << " differs from " << golden;
  }
}

}  // namespace
}  // namespace tolvan::test
