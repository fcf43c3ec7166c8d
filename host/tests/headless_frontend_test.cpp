// The scripted front end: keys one at a time as the program waits, Then
// steps when it has nothing to do, a loud failure when the script ran out,
// and the screen read back.
#include "host/headless_frontend.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/scan_codes.h"
#include "platform/bios.h"
#include "platform/cpu.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/mouse.h"

namespace host {
namespace {

// Plays a scripted user against the machine and checks what the program reads and what the screen
// holds. Steps are queued on screen, which SetUp hands to ResetMachine; they are then used up in
// order as the test reads keys or idles. Put writes straight into text memory, so the read-back
// calls can be checked against known cells. TearDown resets the machine while screen still exists,
// since members are destroyed only after it has run.
class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override { pc::ResetMachine({}, &screen); }
  void TearDown() override { pc::ResetMachine(); }

  void Put(int column, int row, const std::string& text, uint8_t attr) {
    for (size_t i = 0; i < text.size(); ++i) {
      // Columns and rows count from 1, and a cell is two bytes, character then attribute: column
      // 10 of row 5 is at (4 * 80 + 9) * 2 = 658.
      const auto offset = static_cast<uint16_t>(((row - 1) * 80 + column - 1 + static_cast<int>(i)) * 2);
      pc::PokeB(pc::bios::TextSegment(), offset, static_cast<uint8_t>(text[i]));
      pc::PokeB(pc::bios::TextSegment(), offset + 1, attr);
    }
  }

  HeadlessFrontEnd screen;
};

TEST_F(HeadlessTest, KeysArriveOneAtATimeAsTheProgramReads) {
  screen.Type("aZ");
  screen.Alt('x');
  screen.Key(scan::kCtrlPgDn, 0);
  screen.Enter();
  std::vector<uint16_t> words;
  for (int i = 0; i < 5; ++i) {
    words.push_back(pc::keyboard::ReadKeyWord());
    EXPECT_FALSE(pc::keyboard::KeyWaiting()) << "the script typed ahead after key " << i;
  }
  // The high byte is the scan code and the low byte the character: 'a' is 0x1E with 0x61. Alt+X
  // and Ctrl+PgDn have no character, so their low byte is 0.
  EXPECT_EQ(words, (std::vector<uint16_t>{0x1E61, 0x2C5A, 0x2D00, 0x7600, 0x1C0D}));
  EXPECT_TRUE(screen.ScriptDone());
}

TEST_F(HeadlessTest, ThenStepsRunWhenTheProgramWaitsAndSeeItsScreen) {
  std::vector<std::string> seen;
  screen.Type("1");
  screen.Then([&] { seen.push_back(screen.Text(1, 6, 2)); });
  screen.Type("2");
  screen.Then([&] {
    seen.push_back(screen.Text(1, 6, 2));
    // The echo loop below ends only on Esc, and this is where it is queued; without it the script
    // would run out and the read would throw.
    screen.Escape();  // a step may add steps
  });
  // The program under test: echo keys on row 2 until Esc.
  int column = 1;
  for (;;) {
    const uint16_t word = pc::keyboard::ReadKeyWord();
    if ((word & 0xFF) == 0x1B) break;
    Put(column++, 2, std::string(1, static_cast<char>(word & 0xFF)), 0x1F);
  }
  // The first step saw the 1 alone although the 2 was already queued, so a step runs after the
  // keys before it were echoed and before the next is delivered.
  EXPECT_EQ(seen, (std::vector<std::string>{std::string("1") + std::string(5, ' '),
                                            std::string("12") + std::string(4, ' ')}));
  EXPECT_EQ(screen.Attr(2, 2), 0x1F);
}

TEST_F(HeadlessTest, AnExhaustedScriptFailsWithTheScreen) {
  Put(10, 5, "Waiting for Godot", 0x07);
  screen.Type("a");
  EXPECT_EQ(pc::keyboard::ReadKeyWord(), 0x1E61);
  try {
    pc::keyboard::ReadKeyWord();
    FAIL() << "ReadKeyWord returned with an empty script";
  } catch (const ScriptExhausted& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("no steps left"), std::string::npos) << message;
    // Nine blanks stand between the bar and the text, since it was put at column 10.
    EXPECT_NE(message.find(" 5|         Waiting for Godot"), std::string::npos) << message;
  }
}

TEST_F(HeadlessTest, AStallHandlerCanFeedTheProgram) {
  int calls = 0;
  screen.OnStallDo([&] {
    // One key for each of the first two stalls, so the two reads below account for exactly two
    // stalls.
    if (++calls <= 2) screen.Type("x");
  });
  EXPECT_EQ(pc::keyboard::ReadKeyWord(), 0x2D78);
  EXPECT_EQ(pc::keyboard::ReadKeyWord(), 0x2D78);
  EXPECT_EQ(screen.stalls(), 2);
}

TEST_F(HeadlessTest, MouseStepsAreSeenOneStateAtATime) {
  pc::mouse::SetInstalled(true);
  ASSERT_NE(pc::mouse::Reset(), 0);
  screen.Click(12, 25, pc::mouse::kRight);
  screen.Escape();
  // A polling loop as the terminal runs it: one snapshot per pass, idle
  // between, until a key comes.
  std::vector<std::string> states;
  // The Esc queued behind the click ends this loop, so the press and the release must both be seen
  // before that key is offered.
  while (!pc::keyboard::KeyWaiting()) {
    uint8_t buttons = 0;
    uint16_t x = 0, y = 0;
    pc::mouse::GetStatus(buttons, x, y);
    // The position is in pixels from 0 with 8 to a cell, so "12,25" stands for x in 88..95 and y
    // in 192..199.
    const std::string state = std::to_string(x / 8 + 1) + "," + std::to_string(y / 8 + 1) + "=" +
                              std::to_string(buttons);
    // Repeats are dropped, so the last two entries are the press and the release however many
    // passes each one lasted.
    if (states.empty() || states.back() != state) states.push_back(state);
    pc::Idle();
  }
  ASSERT_GE(states.size(), 2u);
  EXPECT_EQ(states[states.size() - 2], "12,25=2");  // the press was seen before the release
  EXPECT_EQ(states.back(), "12,25=0");
}

TEST_F(HeadlessTest, TerminalBytesAreDecodedAsTheRealFrontEndDoes) {
  // Three keys in one string: PgDn with the Ctrl modifier 5, Esc followed by x for Alt+X, and the
  // ESC O P form of F1.
  screen.Terminal("\x1B[6;5~\x1Bx\x1BOP");
  EXPECT_EQ(pc::keyboard::ReadKeyWord(), 0x7600);
  EXPECT_EQ(pc::keyboard::ReadKeyWord(), 0x2D00);
  EXPECT_EQ(pc::keyboard::ReadKeyWord(), 0x3B00);
}

TEST_F(HeadlessTest, ScreenReadBackInCp437AndUtf8) {
  Put(1, 25, "\xB3 EXIT \xB3", 0x1F);
  Put(70, 3, "end", 0x4E);
  EXPECT_EQ(screen.FindRow("│ EXIT │"), 25);  // UTF-8 in the test source
  EXPECT_EQ(screen.FindRow("\xB3 EXIT"), 25);  // or CP437 bytes
  EXPECT_EQ(screen.FindColumn("end", 3), 70);
  // Rows count from 1, which leaves 0 free to mean not found.
  EXPECT_EQ(screen.FindRow("absent"), 0);
  EXPECT_EQ(screen.Row(25).size(), 80u);
  // substr counts bytes: each bar takes three in UTF-8, so these 8 cells fill 12 bytes.
  EXPECT_EQ(screen.RowUtf8(25).substr(0, 12), "│ EXIT │");
  EXPECT_EQ(screen.Char(70, 3), 'e');
  EXPECT_EQ(screen.Attr(72, 3), 0x4E);
  EXPECT_EQ(screen.Text(78, 90, 3), "   ");  // clipped at column 80
  EXPECT_THROW(screen.Attr(81, 1), std::out_of_range);

  // The BIOS position counts from 0 and the read-back from 1, so 8, 24 becomes column 9, row 25.
  pc::bios::SetCursorPos(8, 24);
  EXPECT_EQ(screen.CursorColumn(), 9);
  EXPECT_EQ(screen.CursorRow(), 25);
  const std::string dump = screen.Dump();
  EXPECT_NE(dump.find("25|│ EXIT │"), std::string::npos) << dump;
  EXPECT_NE(dump.find("cursor at column 9, row 25"), std::string::npos) << dump;
}

}  // namespace
}  // namespace host
