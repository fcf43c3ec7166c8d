/*
 * Runs the terminal's commands against a test line and a scripted screen, then looks at the bytes
 * sent, the screen and the shared state. SystemMenu and Clicker return only when their input is
 * done, so keys, mouse moves and checks are queued before the call and take effect during it.
 * Term() and Settings() are process-wide, and the tests set their fields directly to prepare a
 * case. What was sent is read after Drain.
 */
#include "session/commands.h"

#include "platform/ports.h"
#include "session/click_bar.h"
#include "session/modem_control.h"
#include "session/system_menu.h"
#include "session/tests/terminal_fixture.h"
#include "session/clicker.h"
#include "session/utilities.h"
#include "platform/mouse.h"
#include "ui/screen.h"

namespace tolvan {
namespace {

using CommandTest = TerminalFixture;

// Whatever follows the first ^M is dropped: "ATDT555^MATH^M" sends ATDT555 and a carriage return,
// but not ATH. Without a ^M nothing is sent at all.
TEST_F(CommandTest, MacroSendsUpToItsFirstCaretM) {
  OpenLine();
  struct Case {
    const char* macro;
    const char* sent;
  } cases[] = {{"ATDT555^MATH^M", "ATDT555\r"}, {"no end mark", ""}, {"^M", "\r"}};
  for (const Case& c : cases) {
    // Throws away what the line already holds, so that each case sees its own bytes only.
    line_->TakeSent();
    SendMacro(c.macro);
    Drain();
    EXPECT_EQ(line_->TakeSent(), c.sent) << "macro " << c.macro;
  }
}

TEST_F(CommandTest, ModemInitAndHangUpSendTheirStringsUnchanged) {
  OpenLine();
  Settings().main.Echo = 1;
  ModemInit();
  Drain();
  EXPECT_EQ(line_->TakeSent(), "ATZE1\r");

  std::vector<uint8_t> mcr_writes;
  // 0x3FC is the modem control register of COM1. The callback refers to the local vector, so the
  // trace has to be taken off again before the test ends.
  pc::SetPortTrace([&](bool write, uint16_t port, uint8_t value) {
    if (write && port == 0x3FC) mcr_writes.push_back(value);
  });
  Term().line = LineSettings{2400, 1, 'N', 8, 1, 'Y', 'Y', 'N'};
  HangUp();
  pc::SetPortTrace(nullptr);
  Drain();
  // The tildes are expected on the line as ordinary characters.
  EXPECT_EQ(line_->TakeSent(), "~~~+++~~~ATH0\r");
  ASSERT_FALSE(mcr_writes.empty());
  EXPECT_EQ(mcr_writes.front(), 0);  // DTR, RTS and OUT2 dropped
  EXPECT_TRUE(line_->Dtr());         // and raised again by the re-programmed line

  Settings().main.DtrHangUp = 2;
  Settings().main.HangUpString = "";
  HangUp();
  Drain();
  EXPECT_EQ(line_->TakeSent(), "\r");
}

// Each text sets the bar and the shared state together. The one ending in "2,C" selects face 2 and
// click mode 'Y'.
TEST_F(CommandTest, ClickBarTextSetsFaceClickModeAndSpeed) {
  OpenLine();
  DrawClickBar("9600,1,8,1,0,N");
  EXPECT_EQ(Term().face, 1);
  EXPECT_EQ(screen_.Text(68, 80, 25), " 9600 N-8-1  ");
  EXPECT_EQ(Settings().main.BaudIndex, 8);
  DrawClickBar("19200,2,7,1,2,C");
  EXPECT_EQ(Term().face, 2);
  EXPECT_EQ(Term().click_mode, 'Y');
  EXPECT_EQ(screen_.Text(8, 16, 25), " Click   ");
  EXPECT_EQ(Term().current_speed, 19200u);
  DrawClickBar("14400,1,8,1,0,N");  // not a table speed: index kept
  EXPECT_EQ(Term().current_speed, 14400u);
  // Still the index that 19200 set in the step before; only current_speed follows the 14400.
  EXPECT_EQ(Settings().main.BaudIndex, 9);
}

TEST_F(CommandTest, RightClickOnMenuButtonCyclesTheFaces) {
  OpenLine();
  DrawClickBar("2400,1,8,1,0,N");
  TerminalState& t = Term();
  int faces[5];
  for (int& face : faces) {
    // The mouse fields are set anew for each click, as the terminal loop does on each pass. Column
    // 3 of row 25 lies on the MENU button. The fifth click shows that face 4 is followed by face 1
    // and then 2.
    t.mouse_x = 3;
    t.mouse_y = 25;
    t.right = true;
    t.left = false;
    ASSERT_TRUE(RunMouseRules());
    face = t.face;
  }
  EXPECT_EQ(std::vector<int>(faces, faces + 5), (std::vector<int>{2, 3, 4, 1, 2}));
}

TEST_F(CommandTest, StatusBarOffGivesTheEmulationAllRows) {
  OpenLine();
  Settings().main.StatusBar = 2;
  DrawClickBar("2400,1,8,1,0,N");
  EXPECT_EQ(screen_.Row(25), std::string(80, ' '));
  EXPECT_EQ(screen_.Attr(1, 25), 0);
}

TEST_F(CommandTest, SystemMenuEscapeClosesAndExitNoReopens) {
  OpenLine();
  DrawClickBar("2400,1,8,1,0,N");
  // Exit with No reopens the menu; Escape then closes it at once.
  screen_.Alt('F');
  screen_.Type("x");
  screen_.Then([&] { EXPECT_TRUE(screen_.Contains("Are you Sure You Wish to Exit?")); });
  screen_.Type("n");
  screen_.Then([&] { EXPECT_TRUE(screen_.Contains("Refresh display")); });
  screen_.Escape();
  SystemMenu();
  // Escape sets this flag as well; the id of 0 on the next line is what tells it from a confirmed
  // exit.
  EXPECT_TRUE(Term().exit_requested);
  EXPECT_EQ(Term().last_menu_id, 0);
  EXPECT_TRUE(screen_.ScriptDone());
}

TEST_F(CommandTest, SystemMenuExitYesEndsTheTerminal) {
  OpenLine();
  screen_.Alt('F');
  screen_.Type("x");
  screen_.Type("y");
  SystemMenu();
  EXPECT_TRUE(Term().exit_requested);
  // Together with exit_requested, this id makes TerminalPass end the loop.
  EXPECT_EQ(Term().last_menu_id, 9999);
}

}  // namespace
}  // namespace tolvan

namespace tolvan {
namespace {

// The text starts in column 1, which puts RETURN in columns 7 to 12. The drag goes from 7 out to
// 14 and back to 12, so the blank and the "t" after the word are not sent. The expected bytes end
// with a carriage return.
TEST_F(CommandTest, ClickerSendsTheTextDraggedOver) {
  OpenLine();
  ui::ScreenWriteAt(1, 5, 0x07, "Press RETURN to continue");
  Term().click_mode = 'C';
  // The button must already be down when Clicker starts; the queued mouse events then continue
  // that drag.
  pc::mouse::HostEvent(7, 5, pc::mouse::kRight);  // the press that started it
  screen_.Mouse(14, 5, pc::mouse::kRight);
  screen_.Then([&] { EXPECT_EQ(screen_.Attr(14, 5), 0x6F); });  // highlighted while held
  screen_.Mouse(12, 5, pc::mouse::kRight);                       // back: 13, 14 restored
  screen_.Then([&] { EXPECT_EQ(screen_.Attr(13, 5), 0x07); });
  screen_.Mouse(12, 5, 0);
  Clicker(7, 5);
  Drain();
  EXPECT_EQ(line_->TakeSent(), "RETURN\r");
  EXPECT_EQ(screen_.Attr(8, 5), 0x07);  // the screen is back as it was
}

TEST_F(CommandTest, SetupItemReopensTheMenuOnItsPulldown) {
  OpenLine();
  WriteDefaultSetup();
  screen_.Alt('S');
  screen_.Type("f");  // File Paths (id 405)
  screen_.Then([&] { EXPECT_TRUE(screen_.Contains(" File Paths Options ")); });
  screen_.Escape();
  // Closing the options box brings the menu back with the Setup pull-down open, which shows this
  // item. The second Escape closes the menu itself.
  screen_.Then([&] { EXPECT_TRUE(screen_.Contains("Configure Modem")); });
  screen_.Escape();
  SystemMenu();
  EXPECT_TRUE(screen_.ScriptDone());
}

}  // namespace
}  // namespace tolvan
