/*
 * Runs the directory browser on real files in the fixture's temporary folder and checks both the
 * screen and the records left on disk. The tests queue keys, clicks and checks first, and
 * RunDialingDirectory then plays them in order. Checks of the screen are queued with Then, because
 * they must see it at that point of the script and not after the call has returned. Each script
 * ends by leaving the list, which lets the call return; the file is examined after that.
 */
#include "dialer/dialing_directory.h"

#include "dialer/directory_list.h"
#include "dialer/tests/dialer_fixture.h"

namespace dialer::testing {
namespace {

using DirectoryBrowserTest = DialerTest;

// What column 2 of an item's row shows while the item is tagged.
constexpr uint8_t kTagMark = 0xFB;

TEST_F(DirectoryBrowserTest, MissingDirectoryIsCreatedAndLeavingDialsNothing) {
  screen_.Then([&] {
    // The title has 18 characters; centred on 80 columns it leaves 31 on each side and so starts
    // at column 32.
    EXPECT_EQ(screen_.FindColumn(" Total Records: 1 ", 1), 32);
    EXPECT_EQ(screen_.Text(3, 8, 2), "   1: ");
    EXPECT_EQ(screen_.Text(2, 79, 24), kDirectoryFooter);
  });
  screen_.Escape();
  EXPECT_EQ(RunDialingDirectory(), "");  // nothing dialed: nothing to apply
  EXPECT_TRUE(modem_->Sent().empty());
  EXPECT_EQ(serial::ComCurrentSpeed(), 2400u);  // the line is left as it was
  // Exactly one record was written, and the checks below pin its default settings.
  EXPECT_EQ(FileBytes().size(), kDialEntrySize);
  const DialEntry e = ReadEntry(0);
  EXPECT_EQ(e.Baud.get(), 9600);
  EXPECT_EQ(e.Parity.str(), "N");
  EXPECT_EQ(e.DataBits, 8);
  EXPECT_EQ(e.StopBits, 1);
  EXPECT_EQ(e.Clicker, 1);
}

TEST_F(DirectoryBrowserTest, EnterOnAnEmptyDirectoryDialsNothing) {
  WriteDirectory({});
  screen_.Enter();
  // Runs after Enter, so it shows that the list is still up and no dial screen was opened.
  screen_.Then([&] { EXPECT_TRUE(screen_.Contains(" Total Records: 0 ")); });
  screen_.Escape();
  EXPECT_EQ(RunDialingDirectory(), "");
  EXPECT_TRUE(modem_->Sent().empty());
}

TEST_F(DirectoryBrowserTest, ReverseTagsFromTheFooterAndTheCloseControl) {
  WriteDirectory(Numbered(4));
  Space();
  Down(2);
  Space();
  screen_.Click(60, 24);  // "F8/Rev. Tags"
  screen_.Then([&] {
    // Items 1 and 3 were tagged, so the reversal leaves 2 and 4. Item n stands in row n + 1, below
    // the title row.
    for (int item = 1; item <= 4; ++item)
      EXPECT_EQ(screen_.Char(2, 1 + item) == kTagMark, item == 2 || item == 4) << "item " << item;
    // The highlight was on item 3 before the click, so reversing the tags also takes it back to
    // the top.
    EXPECT_NE(screen_.Attr(10, 2), screen_.Attr(10, 3));  // and item 1 highlighted
  });
  screen_.Click(4, 1);  // the close control leaves at once
  EXPECT_EQ(RunDialingDirectory(), "");
}

// A directory longer than the memory for lists: the title says how many
// records are not shown, and the deepest dialogs over the list (the dial
// screen with the dial-time box; an entry form) still find their memory.
TEST_F(DirectoryBrowserTest, ALongDirectoryIsShownInPartAndItsDialogsOpen) {
  WriteDirectory(Numbered(8000));
  size_t listed = 0;
  screen_.Then([&] {
    // Taken while the browser is open, since how many records fit is known only then. The title
    // must give this count beside the full 8000.
    listed = Dialer().list.Count();
    EXPECT_LT(listed, 8000u);
    EXPECT_TRUE(screen_.Contains(" Total Records: 8000 (only the first " + std::to_string(listed) +
                                 " are shown) "))
        << screen_.Dump();
  });
  screen_.Enter();
  screen_.Type("c");
  screen_.Then([&] { EXPECT_TRUE(screen_.Contains("Change Time To:")) << screen_.Dump(); });
  screen_.Type("45");
  screen_.Enter();
  screen_.Escape();  // ends the dial
  Key(host::scan::kIns);
  screen_.Then([&] { EXPECT_GT(screen_.FindColumn(" Entry Addition ", 1), 0) << screen_.Dump(); });
  // The first Esc closes the entry form without adding a record, the second leaves the list.
  screen_.Escape();
  screen_.Escape();
  RunDialingDirectory();
  // The variable starts at 0, so this also fails if the queued check that sets it never ran.
  EXPECT_GT(listed, 0u);
}

TEST_F(DirectoryBrowserTest, InsAddsAnEntryAndHighlightsIt) {
  WriteDirectory(Numbered(2));
  Key(host::scan::kIns);
  screen_.Then([&] {
    EXPECT_TRUE(screen_.Contains("Name                           Number                Baud        Parity"));
    // The addition form leaves these three fields out; the new record takes its defaults for them,
    // as checked at the end.
    EXPECT_FALSE(screen_.Contains("Databits  Stop Bits  Clicker"));
    // The header lies inside the frame, below the title.
    EXPECT_GT(screen_.FindColumn(" Entry Addition ", 1), 0);
    EXPECT_EQ(screen_.FindColumn("Name                           Number", 2), 2);
  });
  screen_.Type("Newcomer");
  // F10 saves the form. Only the name was typed, so the number stays empty.
  screen_.Function(10);
  screen_.Then([&] {
    EXPECT_TRUE(screen_.Contains(" Total Records: 3 "));
    EXPECT_NE(screen_.Attr(10, 4), screen_.Attr(10, 2));  // item 3 highlighted
  });
  screen_.Escape();
  RunDialingDirectory();
  ASSERT_EQ(FileBytes().size(), 3 * kDialEntrySize);
  // Record numbers start at 0: the new entry follows the two existing ones, whose records are not
  // moved.
  const DialEntry e = ReadEntry(2);
  EXPECT_EQ(e.Name.str(), "Newcomer");
  EXPECT_EQ(e.Number.str(), "");
  EXPECT_EQ(e.Baud.get(), 9600);
  EXPECT_EQ(e.Parity.str(), "N");
  EXPECT_EQ(e.DataBits, 8);
  EXPECT_EQ(e.StopBits, 1);
  EXPECT_EQ(e.Clicker, 1);
}

TEST_F(DirectoryBrowserTest, AltEEditsTheHighlightedRecordInPlace) {
  std::vector<DialEntry> entries = Numbered(4);
  // Values that differ from the defaults, so a field reset by the edit would show.
  entries[2] = MakeEntry("Third", "303", 38400, 'O', 7, 2, 2);
  WriteDirectory(entries);
  const std::string before = FileBytes();
  Down(2);
  screen_.Alt('E');
  screen_.Then([&] {
    EXPECT_TRUE(screen_.Contains("Databits  Stop Bits  Clicker"));
    EXPECT_TRUE(screen_.Contains("Third"));
    EXPECT_GT(screen_.FindColumn(" Entry Modification ", 1), 0);
    EXPECT_EQ(screen_.FindColumn("Name                           Number", 2), 2);
    EXPECT_EQ(screen_.FindColumn("Databits  Stop Bits  Clicker", 5), 2);
  });
  // Typing into the field replaces the old name as a whole: nothing of "Third" may remain in the
  // saved one.
  screen_.Type("Renamed");
  screen_.Function(10);
  screen_.Then([&] {
    EXPECT_TRUE(screen_.Contains("Renamed"));
    EXPECT_NE(screen_.Attr(10, 4), screen_.Attr(10, 2));  // item 3 still highlighted
  });
  screen_.Escape();
  RunDialingDirectory();
  const std::string after = FileBytes();
  ASSERT_EQ(after.size(), before.size());
  // Records 0 and 1 here, and record 3 below, must match byte for byte. Only record 2 may change,
  // and its fields are checked one by one: the name is new, the rest are as written.
  EXPECT_EQ(after.substr(0, 2 * kDialEntrySize), before.substr(0, 2 * kDialEntrySize));
  EXPECT_EQ(after.substr(3 * kDialEntrySize), before.substr(3 * kDialEntrySize));
  const DialEntry e = ReadEntry(2);
  EXPECT_EQ(e.Name.str(), "Renamed");
  EXPECT_EQ(e.Number.str(), "303");
  EXPECT_EQ(e.Baud.get(), 38400);
  EXPECT_EQ(e.Parity.str(), "O");
  EXPECT_EQ(e.DataBits, 7);
  EXPECT_EQ(e.StopBits, 2);
  EXPECT_EQ(e.Clicker, 2);
}

}  // namespace
}  // namespace dialer::testing
