// Pop-up menus and the bar menu.
#include "ui/menu.h"

#include <gtest/gtest.h>

#include "ui/keys.h"
#include "ui/screen.h"
#include "ui/tests/toolkit_fixture.h"

namespace ui {
namespace {

using MenuTest = testing::ToolkitTest;

// Item 1 has two keys: its marked digit 1, and its key code 33, which is '!'. The other items' key
// codes are the capitals of their marked letters, such as 67 for C. The third argument of AddItem
// is therefore a key of its own and need not match the tildes.
void AddProtocols(PopMenu& menu) {
  menu.SetStyleTitle(3, " Download Protocol ");
  menu.AddItem("XModem-~1~k                ", 1, 33);
  menu.AddItem("XModem/~C~RC               ", 2, 67);
  menu.AddItem("~X~Modem Checksum          ", 3, 88);
  menu.AddItem("~Z~Modem                   ", 4, 90);
  menu.AddItem("~S~uper Zmodem ", 5, 83);
}

// Each case queues its input on the headless front end before Run starts, and Run then works
// through that queue until an item is chosen or the menu is left.
TEST_F(MenuTest, PopMenuChoices) {
  struct Case {
    const char* name;
    // Where a click needs an item's position, the search sits inside Then, because the menu is not
    // on the screen until Run has drawn it.
    std::function<void(host::HeadlessFrontEnd&)> keys;
    // The id given to AddItem, or 0 when the menu is left without a choice. With the first item
    // highlighted at the start, Down, Down, Enter gives 3.
    int id;
  } cases[] = {
      {"hot letter, lower case", [](auto& s) { s.Type("z"); }, 4},
      {"key code of the item", [](auto& s) { s.Type("!"); }, 1},
      {"hot letter of a marked digit", [](auto& s) { s.Type("1"); }, 1},
      {"arrows and Enter", [](auto& s) { s.Key(host::scan::kDown, 0); s.Key(host::scan::kDown, 0); s.Enter(); }, 3},
      {"End, then Home", [](auto& s) { s.Key(host::scan::kEnd, 0); s.Key(host::scan::kHome, 0); s.Key(host::scan::kDown, 0); s.Enter(); }, 2},
      {"PgDn is End", [](auto& s) { s.Key(host::scan::kPgDn, 0); s.Enter(); }, 5},
      {"Up wraps to the last", [](auto& s) { s.Key(host::scan::kUp, 0); s.Enter(); }, 5},
      {"Esc", [](auto& s) { s.Escape(); }, 0},
      {"click on an item", [](auto& s) { s.Then([&s] { s.Click(s.FindColumn("XModem/CRC", s.FindRow("XModem/CRC")), s.FindRow("XModem/CRC")); }); }, 2},
      {"click outside", [](auto& s) { s.Click(1, 1); }, 0},
  };
  for (const Case& c : cases) {
    // A blank screen for each case, so that any "XModem" found after Run was left behind by this
    // menu.
    ScreenClear(0x07, ' ');
    PopMenu menu;
    AddProtocols(menu);
    c.keys(screen);
    EXPECT_EQ(menu.Run(), c.id) << c.name;
    EXPECT_FALSE(screen.Contains("XModem")) << c.name;
  }
}

TEST_F(MenuTest, PopMenuLooksGoldenAndShowsHelp) {
  ScreenClear(0x07, ' ');
  PopMenu menu;
  menu.SetStyleTitle(1, " Archive ");
  // The fourth argument is help text for row 25. The second item goes without one.
  menu.AddItem("~1~ ZIP          ", 1, '1', "Pack with ZIP");
  menu.AddSeparator();
  menu.AddItem("~2~ LHA          ", 2, '2');
  menu.SetPosition(10, 5);
  const Theme& t = ToolkitTheme();
  screen.Then([&] {
    // The nine blanks before column 10 take one byte each, so offset 9 is where the frame starts.
    // Its 17 columns and 54 blanks fill columns 10 to 80.
    EXPECT_EQ(screen.RowUtf8(5).substr(9), "┌─── Archive ───┐" + std::string(54, ' '));
    // The length counts bytes, not columns: two frame characters of three UTF-8 bytes each and 15
    // characters between them make 21.
    EXPECT_EQ(screen.RowUtf8(6).substr(9, 21), "│1 ZIP          │");
    EXPECT_EQ(screen.RowUtf8(7).substr(9), "├───────────────┤" + std::string(54, ' '));
    EXPECT_EQ(screen.RowUtf8(8).substr(9, 21), "│2 LHA          │");
    // Column 11 holds the marked digit and column 12 ordinary item text, so the two checks tell
    // the hot colour from the plain one.
    EXPECT_EQ(screen.Attr(11, 6), t.menu_selected_hot);
    EXPECT_EQ(screen.Attr(12, 6), t.menu_selected);
    EXPECT_EQ(screen.Attr(11, 8), t.menu_hot);
    EXPECT_EQ(screen.Text(1, 14, 25), "Pack with ZIP ");
  });
  // One Down goes from row 6 to row 8, as the separator on row 7 cannot be highlighted.
  screen.Key(host::scan::kDown, 0);
  screen.Then([&] { EXPECT_EQ(screen.Attr(12, 8), t.menu_selected); });
  screen.Escape();
  EXPECT_EQ(menu.Run(), 0);
  // Leaving the menu must clear the help text as well as the box, whose top left corner was at
  // column 10 of row 5.
  EXPECT_EQ(screen.Text(1, 14, 25), std::string(14, ' '));
  EXPECT_EQ(screen.Char(10, 5), ' ');
}

// Without items there is no id to give, so Enter followed by Esc must still end in 0.
TEST_F(MenuTest, EmptyPopMenuWaitsForEsc) {
  PopMenu menu;
  menu.SetStyleTitle(3, " Archive ");
  screen.Enter();
  screen.Escape();
  EXPECT_EQ(menu.Run(), 0);
}

// The system menu's lines, as the terminal builds its bar.
void AddSystemMenu(BarMenu& bar) {
  // A leading backslash starts a pull-down and the lines after it are its items, with "-" as a
  // separator. The text after the quote is the help line, and a number after the closing quote is
  // the id. The last title has an id but no items, so choosing it gives 1000 directly.
  for (const char* line : {
           "\\ \xF0 \"System Commands", " ~A~bout...        \"About\"100",
           " ~R~efresh display \"Redraw the screen\"101",
           "\\ ~F~ile \"File management commands (Open, New, Save, etc.)",
           " ~R~ead...       \"Locate and Read a Text File\"201",
           " ~U~narchive     \"Unarchive a file\"202", "-", " ~P~rint         \"Print\"207",
           " E~x~it          \"Exit The Terminal\"9999",
           "\\ ~S~etup Options \"Setup Terminal Options",
           " ~T~erminal            \"Terminal Setup Options\"402",
           " ~F~ile Paths          \"Files Paths and Default File Functions/Programs\"405",
           "\\ ~D~ialer \"Dialing Directory \"500",
           " ~A~ccess the Dialing Directory \"Access The Complete Listing of numbers to dial. \"501",
           "\\ ~H~elp \"Get online help\"1000"})
    bar.AddLine(line);
}

TEST_F(MenuTest, BarMenuChoices) {
  struct Case {
    const char* name;
    // The key that Run acts on first: 13 is Enter and opens the first pull-down, while 289 and 287
    // are Alt-F and Alt-S and open their own.
    int start;
    std::function<void(host::HeadlessFrontEnd&)> keys;
    // The id at the end of the chosen line, or 0. From Alt-F, Down goes from 201 to 202 and a
    // second Down passes the separator to 207.
    int id;
  } cases[] = {
      {"Enter opens the first pull-down", 13, [](auto& s) { s.Key(host::scan::kDown, 0); s.Enter(); }, 101},
      {"start key Alt-F", 289, [](auto& s) { s.Type("x"); }, 9999},
      {"start key Alt-S", 287, [](auto& s) { s.Key(host::scan::kDown, 0); s.Enter(); }, 405},
      {"Right moves to the next pull-down", 13, [](auto& s) { s.Key(host::scan::kRight, 0); s.Enter(); }, 201},
      {"separator is skipped", 289, [](auto& s) { s.Key(host::scan::kDown, 0); s.Key(host::scan::kDown, 0); s.Enter(); }, 207},
      {"Alt letter on the bar", 13, [](auto& s) { s.Alt('D'); s.Enter(); }, 501},
      {"pull-down without items gives its id", 13, [](auto& s) { s.Alt('H'); s.Enter(); }, 1000},
      {"Left wraps around", 13, [](auto& s) { s.Key(host::scan::kLeft, 0); s.Enter(); }, 1000},
      {"End, then Up, in a pull-down", 289, [](auto& s) { s.Key(host::scan::kEnd, 0); s.Key(host::scan::kUp, 0); s.Enter(); }, 207},
      {"PgDn and PgUp as in a pop-up menu", 289, [](auto& s) { s.Key(host::scan::kPgDn, 0); s.Key(host::scan::kPgUp, 0); s.Enter(); }, 201},
      {"Esc", 289, [](auto& s) { s.Escape(); }, 0},
      {"click on a title, then an item", 13, [](auto& s) {
         // The title " File " covers columns 5 to 10 of the bar, so this hits its trailing blank,
         // which counts as part of the title.
         s.Click(10, 1);
         // The item's row can be looked up only after the first click has opened the pull-down.
         s.Then([&s] { const int r = s.FindRow("Unarchive"); s.Click(s.FindColumn("Unarchive", r), r); });
       }, 202},
      {"click away", 13, [](auto& s) { s.Click(60, 20); }, 0},
  };
  for (const Case& c : cases) {
    ScreenClear(0x07, ' ');
    BarMenu bar;
    AddSystemMenu(bar);
    c.keys(screen);
    EXPECT_EQ(bar.Run(c.start), c.id) << c.name;
    // The pull-down is gone; the bar stays on row 1.
    EXPECT_FALSE(screen.Contains("Refresh display")) << c.name;
    EXPECT_EQ(screen.FindColumn(" File ", 1), 5) << c.name;
  }
}

TEST_F(MenuTest, BarMenuShowsPulldownAndHelpLine) {
  ScreenClear(0x07, ' ');
  // Puts a mark at column 7 of row 25, which the help line must leave alone when it is written.
  ScreenWriteAt(2, 25, 0x1F, "     \xB3  ");
  BarMenu bar;
  AddSystemMenu(bar);
  screen.Then([&] {
    EXPECT_EQ(screen.Text(2, 20, 1), " \xF0  File  Setup Opt");
    EXPECT_TRUE(screen.Contains(" Read...       "));
    EXPECT_EQ(screen.Attr(5, 1), ToolkitTheme().menu_selected);
    // The help text has 27 characters and is padded to 31, so a longer text shown earlier would
    // leave nothing behind in columns 10 to 40.
    EXPECT_EQ(screen.Text(10, 40, 25), PadText("Locate and Read a Text File", 31));
    EXPECT_EQ(screen.Text(7, 7, 25), "\xB3");
  });
  screen.Escape();
  EXPECT_EQ(bar.Run(289), 0);
  EXPECT_EQ(screen.Text(10, 40, 25), std::string(31, ' '));
}

}  // namespace
}  // namespace ui
