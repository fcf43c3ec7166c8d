// Windows, message boxes and prompt boxes.
#include "ui/window.h"

#include <gtest/gtest.h>

#include "ui/form.h"
#include "ui/keys.h"
#include "ui/message_box.h"
#include "ui/screen.h"
#include "ui/tests/toolkit_fixture.h"

namespace ui {
namespace {

using WindowTest = testing::ToolkitTest;

TEST_F(WindowTest, DrawsFrameTitleCloseControlAndShadowAndPutsBackWhatItCovered) {
  // A pattern and colour that the window does not use, so that cells put back can be told from
  // cells it drew.
  ScreenClear(0x20, 0xB1);
  Window w;
  w.SetCoords(1, 1, 80, 22, 3);
  // The order is frame, body, title, icons, as the attribute checks below show.
  w.SetColours(0x1F, 0x1E, 0x1D, 0x1C);
  w.SetTitle(" Info ");
  w.Draw();
  EXPECT_EQ(screen.Text(1, 5, 1), "\xD5\xCD[\xFE]");  // ╒═[■]
  // Between the corners are 78 columns. The title takes 6, which leaves 36 on its left, so it
  // starts at 1 + 1 + 36 = 38.
  EXPECT_EQ(screen.FindColumn(" Info ", 1), 38);
  EXPECT_EQ(screen.Attr(38, 1), 0x1D);
  EXPECT_EQ(screen.Attr(4, 1), 0x1C);
  EXPECT_EQ(screen.Attr(2, 2), 0x1E);
  EXPECT_EQ(screen.Attr(3, 23), 0x08);  // shadow under the window
  w.Remove();
  EXPECT_EQ(screen.Char(1, 1), 0xB1);
  // Row 23 lies below the window and held only its shadow, so Remove has to put back the shadow's
  // cells too.
  EXPECT_EQ(screen.Attr(3, 23), 0x20);
}

// The three events are queued in advance, and each GetInput call takes the next one in order.
TEST_F(WindowTest, GetInputGivesKeysAndTheCloseCode) {
  Window w;
  w.SetCoords(10, 5, 40, 15, 1);
  w.Draw();
  screen.Type("a");
  screen.Click(20, 10);
  screen.Click(13, 5);  // the close control "[■]" at columns 12..14
  EXPECT_EQ(w.GetInput(), 'a');
  int x = 0, y = 0;
  EXPECT_EQ(w.GetInput(&x, &y), key::kMouseLeft);
  // The position is given in screen coordinates, not counted from the window's corner at 10, 5.
  EXPECT_EQ(x, 20);
  EXPECT_EQ(y, 10);
  EXPECT_EQ(w.GetInput(), key::kWindowClose);
}

TEST_F(WindowTest, MessageBoxShowsItsLinesAndWaitsForOk) {
  ScreenClear(0x07, '.');
  MessageBox box(1, " Printer Error ");
  for (const char* line : {"", " Please check your printer and", " make sure it is properly setup",
                           " and try again. ", "", " LPT ports 1 thru 3 are supported. ", ""})
    box.AddLine(line);
  screen.Type("x");  // not an answer
  // Runs after the "x" has been taken, so finding the box still there shows that the key did not
  // close it.
  screen.Then([&] {
    EXPECT_TRUE(screen.Contains(" Please check your printer and"));
    EXPECT_TRUE(screen.Contains(" Printer Error "));
    EXPECT_TRUE(screen.Contains("   OK   "));
  });
  screen.Enter();
  box.Show();
  EXPECT_FALSE(screen.Contains("Printer"));
  EXPECT_EQ(screen.Char(40, 12), '.');
}

TEST_F(WindowTest, PromptBoxAnswers) {
  struct Case {
    const char* name;
    std::function<void(host::HeadlessFrontEnd&)> answer;
    // The result given to SetButton for the chosen button: 3 for Yes and 4 for No. Esc has the
    // same result as No, and hot keys work in either case.
    int result;
  } cases[] = {
      {"hot key", [](auto& s) { s.Type("y"); }, 3},
      {"other hot key", [](auto& s) { s.Type("N"); }, 4},
      {"Esc", [](auto& s) { s.Escape(); }, 4},
      {"Enter on the first", [](auto& s) { s.Enter(); }, 3},
      {"Tab then Enter", [](auto& s) { s.Tab(); s.Enter(); }, 4},
      {"click on No", [](auto& s) {
         // The box is drawn by Show, so the button's place is looked up while Show is already
         // running.
         s.Then([&s] {
           const int row = s.FindRow(" No ");
           // The match starts at the blank before the word, and adding 1 puts the click on the N.
           s.Click(s.FindColumn(" No ", row) + 1, row);
         });
       }, 4},
  };
  for (const Case& c : cases) {
    PromptBox box(1, "");
    box.AddLine("");
    box.AddLine(" Are you Sure You Wish to Exit? ");
    box.AddLine("");
    box.SetButton(1, " ~Y~es ", 'Y', 3);
    box.SetButton(2, " ~N~o ", 'N', 4);
    c.answer(screen);
    EXPECT_EQ(box.Show(), c.result) << c.name;
    EXPECT_FALSE(screen.Contains("Are you Sure")) << c.name;
  }
}

TEST_F(WindowTest, PromptBoxTakesWindowAndButtonColours) {
  // These colours belong to the toolkit's shared state, not to the box. They need no undoing here,
  // as the fixture's ToolkitStartup brings back the defaults before the next test. Of the 13
  // values, buttons get 31 and the focused button 79.
  FormSetFieldColours(30, 30, 79, 79, 31, 79, 31, 95, 31, 31, 79, 79, 31);
  PromptBox box(1, " Installation Compete ");
  box.SetColours(31, 31, 31, 31);
  box.AddLine(" The Installation is now completed. ");
  box.SetButton(1, " ~R~ead Documentation ", 'R', 3);
  box.SetButton(2, "     ~E~xit to Dos    ", 'E', 4);
  screen.Then([&] {
    const int row = screen.FindRow("Read Documentation");
    const int col = screen.FindColumn("Read Documentation", row);
    EXPECT_EQ(screen.Attr(col, row), 79);       // the highlighted first button
    const int exit_col = screen.FindColumn("Exit to Dos", row);
    // One column further on is the "x", past the hot letter, so this checks the plain colour of a
    // button without focus.
    EXPECT_EQ(screen.Attr(exit_col + 1, row), 31);
    EXPECT_EQ(screen.Attr(col, screen.FindRow("The Installation")), 31);
  });
  screen.Type("e");
  EXPECT_EQ(box.Show(), 4);
}

}  // namespace
}  // namespace ui
