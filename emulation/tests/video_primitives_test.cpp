// The direct-video primitives against the plain-array screen of the other
// tests: the same random sequence of box operations must leave video memory
// and the array alike; cells off the screen are ignored; the cursor and the
// keyboard pause reach the BIOS.
#include "emulation/video_primitives.h"

#include <gtest/gtest.h>

#include <random>

#include "emulation/tests/fake_screen.h"
#include "platform/bios.h"
#include "platform/keyboard.h"
#include "platform/memory.h"

namespace tolvan::test {
namespace {

class VideoPrimitives : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::ResetMachine();
    VideoFindSegment();
    Screen() = FakeScreen{};
  }

  void ExpectSameScreens() {
    const uint8_t* video = pc::FarPtr(pc::bios::TextSegment(), 0);
    for (int y = 1; y <= 25; ++y)
      for (int x = 1; x <= 80; ++x) {
        const uint8_t* cell = video + (y - 1) * 160 + (x - 1) * 2;
        ASSERT_EQ(cell[0], Screen().at(x, y).ch) << "char at " << x << "," << y;
        ASSERT_EQ(cell[1], Screen().at(x, y).attr) << "attr at " << x << "," << y;
      }
  }
  // The same random cells on the screen and in the reference.
  template <typename Pick>
  static void FillBoth(Pick& pick) {
    for (int y = 1; y <= 25; ++y)
      for (int x = 1; x <= 80; ++x) {
        const uint8_t ch = pick(0, 255), attr = pick(0, 255);
        VideoWriteCell(static_cast<uint8_t>(x), static_cast<uint8_t>(y), attr, ch);
        fake::WriteCell(static_cast<uint8_t>(x), static_cast<uint8_t>(y), attr, ch);
      }
  }
};

TEST_F(VideoPrimitives, BoxOperationsMatchTheReference) {
  std::mt19937 rng(1234);
  auto pick = [&](int lo, int hi) { return static_cast<uint8_t>(std::uniform_int_distribution<int>(lo, hi)(rng)); };
  FillBoth(pick);
  ExpectSameScreens();
  for (int step = 0; step < 3000; ++step) {
    uint8_t x1 = pick(1, 80), x2 = pick(1, 80), y1 = pick(1, 25), y2 = pick(1, 25);
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    const uint8_t attr = pick(0, 255), ch = pick(0, 255);
    switch (pick(0, 3)) {
      case 0: {
        const uint8_t dir = pick(1, 4), n = pick(0, 30);
        VideoScrollRegion(dir, x1, y1, x2, y2, n, attr);
        fake::Scroll(dir, x1, y1, x2, y2, n, attr);
        break;
      }
      case 1:
        VideoFillRegion(x1, y1, x2, y2, attr, ch);
        fake::Fill(x1, y1, x2, y2, attr, ch);
        break;
      case 2:
        VideoSetRegionAttr(x1, y1, x2, y2, attr);
        fake::Recolour(x1, y1, x2, y2, attr);
        break;
      default:
        VideoWriteCell(x1, y1, attr, ch);
        fake::WriteCell(x1, y1, attr, ch);
        break;
    }
    uint8_t a, c;
    VideoReadCell(x2, y2, a, c);
    ASSERT_EQ(a, Screen().at(x2, y2).attr);
    ASSERT_EQ(c, Screen().at(x2, y2).ch);
  }
  ExpectSameScreens();
}

TEST_F(VideoPrimitives, WholeRowScrollsMatchTheReference) {
  // Boxes as wide as the screen, as a terminal's scrolling region scrolls.
  std::mt19937 rng(99);
  auto pick = [&](int lo, int hi) { return static_cast<uint8_t>(std::uniform_int_distribution<int>(lo, hi)(rng)); };
  FillBoth(pick);
  for (int step = 0; step < 400; ++step) {
    uint8_t y1 = pick(1, 25), y2 = pick(1, 25);
    if (y1 > y2) std::swap(y1, y2);
    // Mostly fewer lines than the box holds, so that rows move.
    const uint8_t dir = pick(1, 2), n = pick(0, y2 - y1 + 2), attr = pick(0, 255);
    VideoScrollRegion(dir, 1, y1, 80, y2, n, attr);
    fake::Scroll(dir, 1, y1, 80, y2, n, attr);
    ExpectSameScreens();
  }
}

TEST_F(VideoPrimitives, CellsOffTheScreenAreIgnored) {
  VideoFillRegion(1, 1, 80, 25, 7, ' ');
  uint8_t* video = pc::FarPtr(pc::bios::TextSegment(), 0);
  video[4000] = 0x55;  // the byte after the screen
  VideoWriteCell(81, 1, 0x1F, 'X');
  VideoWriteCell(1, 26, 0x1F, 'X');
  VideoWriteCell(0, 0, 0x1F, 'X');
  VideoFillRegion(79, 24, 200, 200, 0x1F, '#');
  VideoScrollRegion(2, 1, 25, 255, 255, 1, 0x70);
  EXPECT_EQ(video[4000], 0x55);
  EXPECT_EQ(video[0], ' ');
  EXPECT_EQ(video[(23 * 80 + 78) * 2], '#');
  uint8_t attr = 1, ch = 1;
  VideoReadCell(81, 25, attr, ch);
  EXPECT_EQ(attr, 0);
  EXPECT_EQ(ch, 0);
}

TEST_F(VideoPrimitives, CursorAndPause) {
  VideoGotoXY(12, 7);
  uint8_t x, y;
  pc::bios::CursorPos(x, y);
  EXPECT_EQ(x, 11);
  EXPECT_EQ(y, 6);
  VideoGotoXY(81, 7);  // ignored
  pc::bios::CursorPos(x, y);
  EXPECT_EQ(x, 11);
  // A waiting key ends the pause at once (an hour otherwise) and stays unread.
  pc::keyboard::PushKey(0x1E, 'a');
  KeyAbortDelay(36000);
  EXPECT_TRUE(pc::keyboard::KeyWaiting());
}

}  // namespace
}  // namespace tolvan::test
