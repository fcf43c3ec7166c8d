// String lists, directory entry text and the list browser.
#include "ui/list_browser.h"

#include <gtest/gtest.h>

#include "ui/keys.h"
#include "ui/tests/toolkit_fixture.h"

namespace ui {
namespace {

using ListTest = testing::ToolkitTest;

// The texts carry their item number, so the screen checks can tell which item a row shows.
void Fill(StringList& list, int n) {
  for (int i = 1; i <= n; ++i) list.Add("Item " + std::to_string(i));
}

// Runs one browser several times. Tags, the list and the highlight carry over from one Run to the
// next, so the order of the parts matters.
TEST_F(ListTest, TagKeysSelectionAndEndingCodes) {
  StringList list;
  Fill(list, 4);
  ListBrowser browser;
  browser.SetWindow(1, 1, 40, 12, 1);
  browser.SetList(&list);
  screen.Type(" ");                          // tag item 1
  Key(host::scan::kDown);
  Key(host::scan::kDown);
  screen.Type(" ");                          // tag item 3
  // The frame takes row 1, so item n is on row n + 1, with its tag mark in column 2. Space tags
  // without moving the highlight, so two Downs lead from item 1 to item 3.
  screen.Then([&] {
    EXPECT_TRUE(list.Tagged(1));
    EXPECT_FALSE(list.Tagged(2));
    EXPECT_TRUE(list.Tagged(3));
    EXPECT_EQ(screen.Char(2, 2), 0xFB);      // the tag mark
    EXPECT_EQ(screen.Attr(3, 4), ToolkitTheme().list_selected);
  });
  screen.Enter();
  EXPECT_EQ(browser.Run(), key::kEnter);
  EXPECT_EQ(browser.Current(), 3u);

  screen.Alt('T');
  screen.Then([&] { EXPECT_EQ(list.TaggedCount(), 4u); });
  screen.Alt('U');
  screen.Then([&] { EXPECT_EQ(list.TaggedCount(), 0u); });
  // Row 3 holds item 2, which the double click makes current before it ends Run.
  screen.DoubleClick(10, 3);
  EXPECT_EQ(browser.Run(), key::kMouseDouble);
  EXPECT_EQ(browser.Current(), 2u);

  screen.Click(4, 1);                        // the close control
  EXPECT_EQ(browser.Run(), key::kWindowClose);
  screen.Escape();
  EXPECT_EQ(browser.Run(), key::kEsc);
  browser.Remove();
}

TEST_F(ListTest, ScrollsAndDrawsALineFunctionSideways) {
  StringList list;
  Fill(list, 100);
  ListBrowser browser;
  // With a message the 25 rows split into the frame, 21 items on rows 2 to 22, a divider on 23,
  // the message on 24 and the lower frame.
  browser.SetWindow(1, 1, 80, 25, 1);
  browser.SetTitle(" Total Records: 100 ");
  browser.SetList(&list);
  browser.SetMessage(" Esc \xB3 Enter/Dial ");
  // first and last are columns of the line, counted from 1 and both included; they shift as the
  // browser scrolls sideways.
  browser.SetLineFunction([&](size_t item, int first, int last) {
    // Each row shows the list's current item, which the browser sets to the row's.
    std::string line = "#" + std::to_string(list.Current()) + " " + list.Text(item) + " tail";
    // substr throws when it starts past the end of the string, so a line scrolled out of view
    // gives an empty text instead.
    if (first > static_cast<int>(line.size())) return std::string();
    return line.substr(first - 1, last - first + 1);
  });
  Key(host::scan::kEnd);
  screen.Then([&] {
    // Column 2 is kept for the tag mark, so the line begins in column 3. With item 100 on the last
    // of 21 rows, the first row shows item 80.
    EXPECT_EQ(screen.Text(2, 15, 22), " #100 Item 100");
    EXPECT_EQ(screen.Text(2, 15, 2), " #80 Item 80 t");
    EXPECT_EQ(screen.Text(2, 19, 24), " Esc \xB3 Enter/Dial ");
    EXPECT_EQ(screen.Char(80, 21), 0xDB);    // the scroll bar's thumb at the end
    EXPECT_EQ(screen.Char(1, 23), 0xC3);     // the message row's divider
  });
  Key(host::scan::kRight);
  // One step to the right makes first 2, so the "#" is gone from column 3.
  screen.Then([&] { EXPECT_EQ(screen.Text(3, 14, 22), "100 Item 100"); });
  Key(host::scan::kHome);
  Key(host::scan::kPgDn);
  screen.Escape();
  EXPECT_EQ(browser.Run(), key::kEsc);
  EXPECT_EQ(browser.Current(), 22u);  // a page of 21 rows on
  EXPECT_EQ(list.Current(), 22u);
}

TEST_F(ListTest, HookSeesKeysAndClicksFirst) {
  StringList list;
  Fill(list, 10);
  ListBrowser browser;
  browser.SetWindow(1, 1, 80, 25, 1);
  browser.SetList(&list);
  browser.SetMessage(" Esc \xB3 F1/Help \xB3 Ins/Add ");
  std::vector<int> clicks;
  // The value returned is the code the browser then acts on, so a hook can pass a key on, swap it
  // for another or return 0 to drop it.
  browser.SetKeyHook([&](int code, int x, int y) {
    if (code == key::kIns) {
      list.Add("Item 11");
      // Given again after the Add, so that the End returned next goes to item 11 of the longer
      // list.
      browser.SetList(&list);
      return key::kEnd;  // act as End, so the new entry is highlighted
    }
    if (code == key::kMouseLeft && y == browser.message_row()) {
      clicks.push_back(x);
      return 0;
    }
    return code;
  });
  Key(host::scan::kIns);
  screen.Click(12, 24);
  screen.Enter();
  EXPECT_EQ(browser.Run(), key::kEnter);
  EXPECT_EQ(browser.Current(), 11u);
  EXPECT_EQ(clicks, (std::vector<int>{12}));
}

TEST(DirEntryTextTest, NameSizeDateTime) {
  pc::dos::FindData entry;
  entry.name = "SETUP.SLS";
  entry.size = 2765;
  // Packs the fields as DOS does; the seconds are halved, so 3 stands for 06.
  entry.date = static_cast<uint16_t>((13 << 9) | (3 << 5) | 14);   // 1993-03-14
  entry.time = static_cast<uint16_t>((22 << 11) | (7 << 5) | 3);   // 22:07:06
  pc::dos::CountryInfo us;
  const std::string text = DirEntryText(entry, us);
  EXPECT_EQ(text, "SETUP.SLS          2765  03/14/1993  22:07:06");
  EXPECT_EQ(text.size(), 45u);
  pc::dos::CountryInfo germany;
  germany.date_format = 1;
  germany.date_sep = '.';
  // The date starts at offset 25, after the name (12), a blank, the size (10) and two blanks.
  EXPECT_EQ(DirEntryText(entry, germany).substr(25, 10), "14.03.1993");
  entry.attr = pc::dos::kAttrDirectory;
  // The size is still 2765, but the directory attribute puts <DIR> in its column.
  EXPECT_EQ(DirEntryText(entry, us).substr(12, 11), "      <DIR>");
}

}  // namespace
}  // namespace ui
