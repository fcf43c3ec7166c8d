// Screen writing, frames, the write window, saved screens and the helpers.
#include "ui/screen.h"

#include <gtest/gtest.h>

#include "platform/bios.h"
#include "platform/runtime.h"
#include "ui/saved_screen.h"
#include "ui/system.h"
#include "ui/tests/toolkit_fixture.h"

namespace ui {
namespace {

using ScreenTest = testing::ToolkitTest;

TEST_F(ScreenTest, WritesTextHotTextAndKeepsAttributesForZero) {
  ScreenClear(0x20, ' ');
  ScreenWriteAt(5, 3, 0x1F, "Hello");
  ScreenWriteAt(5, 3, 0, "J");
  EXPECT_EQ(Text(5, 9, 3), "Jello");
  EXPECT_EQ(screen.Attr(5, 3), 0x1F);

  ScreenWriteHot(1, 4, 0x70, 0x74, " ~O~K ");
  EXPECT_EQ(Text(1, 4, 4), " OK ");
  EXPECT_EQ(screen.Attr(1, 4), 0x70);
  EXPECT_EQ(screen.Attr(2, 4), 0x74);
  EXPECT_EQ(screen.Attr(3, 4), 0x70);

  ScreenWriteCentered(8, 0x1F, "Tolvane Ver 1.0");
  EXPECT_EQ(screen.FindColumn("Tolvane Ver 1.0", 8), 33);
  EXPECT_EQ(ScreenReadText(33, 39, 8), "Tolvane");
  // Text past the last column is cut, not wrapped.
  ScreenWriteAt(78, 10, 0x07, "abcdef");
  EXPECT_EQ(Text(78, 80, 10), "abc");
  EXPECT_EQ(screen.Char(1, 11), ' ');
}

TEST_F(ScreenTest, WriteWindowMakesCoordinatesRelativeAndCutsOutput) {
  ScreenClear(0x07, '.');
  ScreenSetWindow(9, 6, 71, 17);
  ScreenFillBox(1, 12, 68, 12, 31, ' ');  // wider than the window: cut at column 71
  EXPECT_EQ(Text(8, 8, 17), ".");
  EXPECT_EQ(Text(9, 71, 17), std::string(63, ' '));
  EXPECT_EQ(Text(72, 72, 17), ".");
  ScreenWriteAt(2, 3, 30, "Name          :");
  EXPECT_EQ(screen.FindColumn("Name", 8), 10);

  // Standard output writes inside the same window, from its top left.
  pc::rt::Write("out");
  EXPECT_EQ(Text(9, 11, 6), "out");

  ScreenClear(0x1F, ' ');
  EXPECT_EQ(Text(8, 8, 6), ".");
  EXPECT_EQ(Text(9, 9, 6), " ");
  ScreenResetWindow();
  ScreenWriteAt(1, 1, 0x07, "X");
  EXPECT_EQ(Text(1, 1, 1), "X");
}

// The frame of the transfer windows: style 3 with dividing lines, and the
// installer's style 1 box with a divider and a title on the bottom edge.
TEST_F(ScreenTest, FramesLinesAndTitlesGolden) {
  ScreenClear(0x07, ' ');
  ScreenTitledBox(1, 1, 20, 5, 19, 31, 19, 3, "| XModem ");
  ScreenHorizLine(1, 20, 3, 19, 3);
  ScreenTitledBox(30, 1, 50, 4, 30, 30, 30, 1, "+_[ Esc ]");
  ScreenHorizLine(30, 50, 2, 30, 1);
  ScreenShadowBox(60, 1, 70, 3, 0x1E, 2);
  const char* golden[] = {
      "╒ XModem ══════════╕         ┌───────────────────┐         ╔═════════╗          ",
      "│                  │         ├───────────────────┤         ║         ║          ",
      "╞══════════════════╡         │                   │         ╚═════════╝          ",
      "│                  │         └──────[ Esc ]──────┘                              ",
      "╘══════════════════╛                                                            ",
  };
  for (int row = 1; row <= 5; ++row) EXPECT_EQ(screen.RowUtf8(row), golden[row - 1]) << row;
  EXPECT_EQ(screen.Attr(3, 1), 31);  // title
  EXPECT_EQ(screen.Attr(1, 1), 19);  // frame
  // The shadow: two columns right and one row below, characters kept.
  EXPECT_EQ(screen.Attr(71, 2), 0x08);
  EXPECT_EQ(screen.Attr(72, 4), 0x08);
  EXPECT_EQ(screen.Attr(62, 4), 0x08);
  EXPECT_EQ(screen.Attr(61, 4), 0x07);
}

TEST_F(ScreenTest, SavedScreenRestoresCellsCursorAndWindow) {
  ScreenClear(0x1E, 'a');
  ScreenSetWindow(10, 10, 20, 20);
  pc::bios::SetCursorPos(4, 9);
  SavedScreen saved;
  saved.Save();
  ScreenResetWindow();
  ScreenClear(0x07, ' ');
  pc::bios::SetCursorPos(0, 0);
  saved.Restore();
  EXPECT_EQ(screen.Char(80, 25), 'a');
  EXPECT_EQ(screen.Attr(1, 1), 0x1E);
  EXPECT_EQ(screen.CursorColumn(), 5);
  EXPECT_EQ(screen.CursorRow(), 10);
  const ScreenArea w = ScreenWindow();
  EXPECT_EQ(w.x1, 10);
  EXPECT_EQ(w.y2, 20);
  saved.Done();
  EXPECT_EQ(ToolkitMemoryInUse(), 0u);
}

TEST_F(ScreenTest, NoMemoryForASavedScreenEndsWithTheToolkitReport) {
  ToolkitSetMemoryLimit(1000);
  EXPECT_EXIT(
      {
        SavedScreen saved;
        saved.Save();
      },
      ::testing::ExitedWithCode(1), "");
  // The report's text is checked by the end-to-end test of ui_gallery.
  ToolkitSetMemoryLimit(400000);
}

TEST(TimeText, TwelveHourClock) {
  struct Case {
    int h, m, s;
    const char* text;
  } cases[] = {
      {0, 5, 7, "12:05:07 a.m."},  {1, 0, 0, " 1:00:00 a.m."},  {9, 59, 59, " 9:59:59 a.m."},
      {11, 30, 0, "11:30:00 a.m."}, {12, 0, 0, "12:00:00 p.m."}, {13, 4, 5, " 1:04:05 p.m."},
      {23, 59, 59, "11:59:59 p.m."},
  };
  for (const Case& c : cases) EXPECT_EQ(TimeText(c.h, c.m, c.s), c.text) << c.h << ":" << c.m;
}

TEST(CaseMap, CodePage437Table) {
  EXPECT_EQ(CaseMap("c:\\tolvan 1.0"), "C:\\TOLVAN 1.0");
  struct Case {
    uint8_t in, out;
  } cases[] = {{0x81, 0x9A} /* ü Ü */, {0x82, 0x90} /* é É */, {0x83, 'A'} /* â */,
               {0x87, 0x80} /* ç Ç */, {0xA4, 0xA5} /* ñ Ñ */, {0x91, 0x92} /* æ Æ */,
               {0x9A, 0x9A},           {0xE1, 0xE1} /* ß */,    {'{', '{'}};
  for (const Case& c : cases) EXPECT_EQ(CaseMapChar(c.in), c.out) << int(c.in);
  EXPECT_EQ(LowerCaseChar(0x9A), 0x81);
  EXPECT_EQ(LowerCaseChar('A'), 'a');
}

}  // namespace
}  // namespace ui
