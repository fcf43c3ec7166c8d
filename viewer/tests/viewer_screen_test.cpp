// The file view driven by keys through the headless front end: moves,
// columns, tabs, search, auto-scroll, help and the status line.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/headless_frontend.h"
#include "platform/bios.h"
#include "platform/runtime.h"
#include "viewer/file_scroller.h"
#include "viewer/tests/test_machine.h"
#include "viewer/viewer_console.h"

namespace qs {
namespace {

// BIOS scan codes of the keys the view knows.
enum Scan : uint8_t {
  kF1 = 0x3B, kF2 = 0x3C, kHome = 0x47, kUp = 0x48, kPgUp = 0x49, kLeft = 0x4B, kRight = 0x4D,
  kEnd = 0x4F, kDown = 0x50, kPgDn = 0x51, kCtrlLeft = 0x73, kCtrlRight = 0x74,
};

// "line 001" ... "line N", CR LF ended.
std::string NumberedLines(int count) {
  std::string bytes;
  for (int i = 1; i <= count; ++i) {
    char text[32];
    std::snprintf(text, sizeof text, "line %03d", i);
    bytes += std::string(text) + "\r\n";
  }
  return bytes;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const auto& l : lines) bytes += l + "\r\n";
  return bytes;
}

// A file view on a fresh PC, with the viewer's rectangle and colours.
class ViewTest : public ::testing::Test {
 protected:
  ViewTest() : machine_(&fe_) {}

  FileScroller& Open(const std::string& bytes) {
    // Set before the view is built, in the same order as RunViewer.
    pc::rt::SetTextAttr(kViewColours);
    // The new view is built before the old one is destroyed, and a reference from an earlier Open
    // is dead from here on.
    view_ = std::make_unique<FileScroller>(1, 2, 79, 24, machine_.Write("VIEW.TXT", bytes));
    EXPECT_NE(view_->reader(), nullptr);
    return *view_;
  }
  void Keys(const std::vector<uint8_t>& scans) {
    // These keys have no character, so they are sent as a scan code with character 0; typed
    // letters go through Type.
    for (uint8_t s : scans) fe_.Key(s, 0);
  }
  // Runs the view until a key it does not know ("q" is pushed last).
  int RunUntilQ() {
    // Queue all other keys and checks before calling this. Whatever is queued after the q is not
    // seen by this run.
    fe_.Type("q");
    return view_->Run();
  }
  std::string Row(int row) const { return fe_.Row(row); }
  // View rows count from 1 and start on screen row 2, below the title bar, so view row 23 is
  // screen row 24.
  std::string ViewRow(int row) const { return fe_.Text(1, 79, row + 1); }

  // The order of these members matters. The machine takes a pointer to the front end, so that is
  // built first; on the way out the view goes first, then the machine it reads from, then the
  // front end.
  host::HeadlessFrontEnd fe_;
  testing::TestMachine machine_;
  std::unique_ptr<FileScroller> view_;
};

TEST_F(ViewTest, MovesByLineAndPage) {
  struct Case {
    int lines;
    std::vector<uint8_t> keys;
    int32_t top;
  };
  // Run starts on the last page, whose top is the line count minus 22 but at least 1: 100 gives
  // 78, 24 gives 2, 10 gives 1. A page is 23 lines, so PgDn from the top goes 1, 24, 47, 70 and
  // then stops at 78 instead of 93, and PgUp goes 78, 55, 32, 9, 1. An empty file stays at 1.
  const std::vector<Case> cases = {
      {100, {}, 78},
      {100, {kHome}, 1},
      {100, {kHome, kPgDn}, 24},
      {100, {kHome, kPgDn, kPgDn, kPgDn}, 70},
      {100, {kHome, kPgDn, kPgDn, kPgDn, kPgDn}, 78},
      {100, {kPgUp}, 55},
      {100, {kPgUp, kPgUp, kPgUp, kPgUp}, 1},
      {100, {kHome, kUp}, 1},
      {100, {kHome, kDown, kDown}, 3},
      {100, {kDown}, 78},
      {100, {kUp, kUp}, 76},
      {100, {kHome, kEnd}, 78},
      {23, {}, 1},
      {24, {}, 2},
      {10, {kPgDn}, 1},
      {10, {kDown, kEnd}, 1},
      {0, {kPgDn, kDown}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.lines << " lines, " << c.keys.size() << " keys");
    FileScroller& view = Open(NumberedLines(c.lines));
    Keys(c.keys);
    EXPECT_EQ(RunUntilQ(), 'q');
    EXPECT_EQ(view.topLine, c.top);
    // The screen shows what topLine says, one line per row, blanks past the end.
    for (int row = 1; row <= 23; ++row) {
      const int n = c.top + row - 1;
      char text[32];
      std::snprintf(text, sizeof text, "line %03d", n);
      const std::string expected = n <= c.lines ? text : "";
      EXPECT_EQ(ViewRow(row), expected + std::string(79 - expected.size(), ' ')) << "row " << row;
    }
  }
}

TEST_F(ViewTest, UnassignedKeysReturnAndTheNextRunShowsTheLastPage) {
  FileScroller& view = Open(NumberedLines(100));
  Keys({kHome, kF2});
  // A key the view has no use for ends Run and is returned; a key without a character comes back
  // in the form made by keys::Extended.
  EXPECT_EQ(view.Run(), keys::Extended(kF2));
  EXPECT_EQ(view.topLine, 1);
  fe_.Type("x");
  EXPECT_EQ(view.Run(), 'x');
  // Each Run goes to the last page first, so the place reached before is lost. RunViewer calls Run
  // again after any key but Esc, and the file then shows its end.
  EXPECT_EQ(view.topLine, 78);
}

TEST_F(ViewTest, MovesByColumn) {
  std::string wide;
  // Neighbouring columns hold different letters, so a view that is off by one column cannot pass.
  // At 300 characters the line is also over the 255 the reader keeps.
  for (int p = 1; p <= 300; ++p) wide += static_cast<char>('a' + p % 26);
  struct Case {
    std::vector<uint8_t> keys;
    int left;
  };
  std::vector<uint8_t> many_rights(200, kRight);
  std::vector<uint8_t> back(many_rights);
  back.insert(back.end(), 200, kLeft);
  // The left column stays within 1 and 176, which is 255 - 79. Ctrl with an arrow moves 8 columns:
  // 1, 9, 17. Thirty such steps would reach 241 and stop at 176. Home also returns to column 1.
  const std::vector<Case> cases = {
      {{kRight}, 2},
      {{kRight, kRight, kLeft}, 2},
      {{kLeft}, 1},
      {{kCtrlRight, kCtrlRight}, 17},
      {{kCtrlRight, kCtrlLeft, kCtrlLeft}, 1},
      {many_rights, 176},
      {std::vector<uint8_t>(30, kCtrlRight), 176},
      {back, 1},
      {{kCtrlRight, kHome}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.keys.size() << " keys to column " << c.left);
    FileScroller& view = Open(Lines({wide, "short"}));
    Keys(c.keys);
    RunUntilQ();
    EXPECT_EQ(view.leftColumn, c.left);
    EXPECT_EQ(ViewRow(1), wide.substr(0, 255).substr(static_cast<size_t>(c.left - 1), 79));
    // From column 6 on nothing of the five letters is left and the row must be blank; the test
    // also keeps substr from starting past the end of the text.
    const std::string second = c.left <= 5 ? std::string("short").substr(static_cast<size_t>(c.left - 1)) : "";
    EXPECT_EQ(ViewRow(2), second + std::string(79 - second.size(), ' '));
  }
}

TEST(ExpandTabs, PutsTabStopsEveryEightColumns) {
  // A tab fills up to the next multiple of 8 and adds at least one blank: after 7 letters it adds
  // 1, after 8 letters a full 8. Forty tabs would make 320 blanks, but the result ends at 255 like
  // a line of the reader.
  const std::pair<std::string, std::string> cases[] = {
      {"\tX", std::string(8, ' ') + "X"},
      {"abcdefg\tX", "abcdefg X"},
      {"abcdefgh\tX", "abcdefgh" + std::string(8, ' ') + "X"},
      {"a\tb\tc", "a" + std::string(7, ' ') + "b" + std::string(7, ' ') + "c"},
      {"no tabs", "no tabs"},
      {std::string(40, '\t'), std::string(255, ' ')},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(ExpandTabs(in), out) << in.size();
}

TEST_F(ViewTest, ShowsTabsExpanded) {
  Open(Lines({"\tX", "ab\tcd"}));
  RunUntilQ();
  EXPECT_EQ(ViewRow(1).substr(0, 10), std::string(8, ' ') + "X ");
  EXPECT_EQ(ViewRow(2).substr(0, 11), "ab      cd ");
}

TEST_F(ViewTest, StatusLineColoursAndCursor) {
  Open(NumberedLines(30));
  // Runs while the view waits for a key, so it sees the status line and the cursor as the user
  // does.
  fe_.Then([&] {
    EXPECT_EQ(fe_.Text(1, 27, 25), " PgUp PgDn ESC=Exit F1=Help");
    for (int x = 1; x <= 27; ++x) EXPECT_EQ(fe_.Attr(x, 25), kBarColours) << x;
    for (int x = 1; x <= 79; ++x) EXPECT_EQ(fe_.Attr(x, 2), kViewColours) << x;
    uint8_t column0 = 0, row0 = 0;
    pc::bios::CursorPos(column0, row0);
    // The BIOS counts columns and rows from 0, hence the + 1. Column 9 of row 25 lies within the
    // status line.
    EXPECT_EQ(column0 + 1, 9);
    EXPECT_EQ(row0 + 1, 25);
  });
  RunUntilQ();
}

TEST_F(ViewTest, ControlCharactersShowAsGlyphs) {
  // The literals are split because b and c are hex digits and would be taken into the escapes
  // before them. Codes 7 and 8 must land in screen cells of their own, not beep or move the cursor
  // back.
  Open(Lines({std::string("a\x07" "b\x08" "c", 5)}));
  RunUntilQ();
  EXPECT_EQ(ViewRow(1).substr(0, 6), std::string("a\x07" "b\x08" "c ", 6));
}

struct SearchCase {
  const char* name;
  std::vector<std::string> lines;
  std::string command;  // "f" or "c" followed by the text to find
  int32_t top;          // where the view ends; 0: not found
};

TEST_F(ViewTest, SearchesForward) {
  const std::vector<std::string> file = {"top abc", "nothing", "xABCx", "more", "abc lower", "end"};
  const std::vector<SearchCase> cases = {
      {"without case finds upper case", file, "fabc", 3},
      {"with case skips upper case", file, "cabc", 5},
      {"with case finds upper case", file, "cABC", 3},
      {"text only on the top line", file, "ftop", 0},
      {"text nowhere", file, "fzzz", 0},
      {"only ASCII letters are folded", {"a", "\x8E"}, "f\x84", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FileScroller& view = Open(Lines(c.lines));
    Keys({kHome});
    fe_.Type(c.command.substr(0, 1));
    // The prompt takes screen row 24, the last row of the view, which is why view row 23 is
    // checked again at the end.
    fe_.Then([&] { EXPECT_EQ(fe_.Text(1, 12, 24), "Search for: "); });
    fe_.Type(c.command.substr(1));
    fe_.Enter();
    if (c.top == 0) {
      // A search without case keeps its text in upper case, and the message shows it in that form;
      // with case it appears as typed.
      const std::string shown = c.command[0] == 'f' ? UpperAscii(c.command.substr(1)) : c.command.substr(1);
      // `shown` is captured by value, since the check runs later, when this block and its local
      // are gone.
      fe_.Then([&, shown] {
        const std::string message = "> \"" + shown + "\" Not Found.  Press any key";
        EXPECT_EQ(fe_.Text(1, static_cast<int>(message.size()), 25), message);
      });
      // Answers "Press any key". Without it the q pushed by RunUntilQ would close the message and
      // Run would go on waiting.
      fe_.Type(" ");
    }
    EXPECT_EQ(RunUntilQ(), 'q');
    EXPECT_EQ(view.topLine, c.top == 0 ? 1 : c.top);
    EXPECT_EQ(view.caseSensitive, c.command[0] == 'c' ? 1 : 0);
    // The prompt row is the view's again.
    EXPECT_EQ(ViewRow(23), std::string(79, ' '));
  }
}

TEST_F(ViewTest, FindNextRepeatsTheSearch) {
  FileScroller& view = Open(Lines({"a", "abc", "b", "ABC", "c"}));
  Keys({kHome});
  fe_.Type("fabc");
  fe_.Enter();
  fe_.Then([&] { EXPECT_EQ(view.topLine, 2); });
  fe_.Type("n");
  fe_.Then([&] { EXPECT_EQ(view.topLine, 4); });
  // No further match: the message, then a key, and the view stays.
  fe_.Type("n");
  fe_.Then([&] { EXPECT_EQ(fe_.Text(1, 31, 25), "> \"ABC\" Not Found.  Press any k"); });
  // If only half of this key were taken, the other half would reach Run as a key of its own, and
  // the q would not be what it returns.
  Keys({kF1});  // the key that closes the message is read whole
  EXPECT_EQ(RunUntilQ(), 'q');
  EXPECT_EQ(view.topLine, 4);
  EXPECT_EQ(view.searchText, "ABC");
}

TEST_F(ViewTest, EscapeAtThePromptSearchesNothing) {
  FileScroller& view = Open(Lines({"abc", "abc", "abc"}));
  fe_.Type("fab");
  fe_.Escape();
  fe_.Type("n");
  RunUntilQ();
  EXPECT_EQ(view.searchText, "");
  EXPECT_EQ(view.topLine, 1);
}

TEST_F(ViewTest, PromptEditsWithBackspace) {
  FileScroller& view = Open(Lines({"one", "xyz", "abd"}));
  fe_.Type("fabx");
  // The Backspace key, scan code 0x0E with character 8. It removes the x; were it to stay, the
  // text would be "abxd" and no line would match.
  fe_.Key(0x0E, 0x08);
  fe_.Type("d");
  fe_.Enter();
  RunUntilQ();
  EXPECT_EQ(view.searchText, "ABD");
  EXPECT_EQ(view.topLine, 3);
}

TEST_F(ViewTest, AutoScrollRunsToTheLastLineAndTakesSpeedDigits) {
  FileScroller& view = Open(NumberedLines(25));
  // The delay belongs to no single view and outlives the test, so it is set to its initial value
  // here and put back at the end.
  AutoScrollDelay() = kInitialAutoScrollDelay;
  Keys({kHome});
  fe_.Type("a0");
  EXPECT_EQ(RunUntilQ(), 'q');
  EXPECT_EQ(view.topLine, 3);
  EXPECT_EQ(ViewRow(23).substr(0, 8), "line 025");
  EXPECT_EQ(AutoScrollDelay(), 150);
  AutoScrollDelay() = kInitialAutoScrollDelay;
}

TEST_F(ViewTest, AutoScrollAtTheEndReturnsAtOnce) {
  FileScroller& view = Open(NumberedLines(100));
  // The capital letter works too. There is no Home before it, so the view is already on its last
  // page with nothing to scroll, and the q goes to Run as usual.
  fe_.Type("A");
  EXPECT_EQ(RunUntilQ(), 'q');
  EXPECT_EQ(view.topLine, 78);
}

TEST_F(ViewTest, AnyOtherKeyStopsAutoScrollAndIsReadWhole) {
  FileScroller& view = Open(NumberedLines(100));
  Keys({kHome});
  fe_.Type("a");
  Keys({kDown});
  EXPECT_EQ(RunUntilQ(), 'q');
  // Leaves room for one line of movement before the waiting key is noticed.
  EXPECT_LE(view.topLine, 2);
}

TEST_F(ViewTest, HelpPageAndBack) {
  FileScroller& view = Open(NumberedLines(100));
  Keys({kHome, kF1});
  fe_.Then([&] {
    EXPECT_EQ(ViewRow(1), std::string(79, ' '));
    EXPECT_EQ(ViewRow(2).substr(0, 32), "       Pagelook 2.10 help screen");
    EXPECT_EQ(ViewRow(19).substr(0, 32), "       ESCape      Exit to DOS  ");
    EXPECT_EQ(ViewRow(21).substr(0, 33), "       ESCape returns to the file");
    EXPECT_EQ(ViewRow(22), std::string(79, ' '));
  });
  fe_.Type("x");  // any other key just runs the help again
  Keys({kPgDn});
  // Here Esc only leaves the help page. Run goes on with the file at the same top line and ends at
  // the q.
  fe_.Escape();
  EXPECT_EQ(RunUntilQ(), 'q');
  EXPECT_EQ(view.topLine, 1);
  EXPECT_EQ(ViewRow(1).substr(0, 8), "line 001");
}

TEST_F(ViewTest, GotoLineNumber) {
  FileScroller& view = Open(NumberedLines(50));
  view.GotoLineNumber(40);
  // A line asked for by number goes to the top even past the last page's top, which is 28 for 50
  // lines.
  EXPECT_EQ(view.topLine, 40);
  EXPECT_EQ(ViewRow(1).substr(0, 8), "line 040");
  view.GotoLineNumber(51);
  // A number past the end changes nothing in the view and only puts a message on the status row.
  EXPECT_EQ(view.topLine, 40);
  EXPECT_EQ(fe_.Text(1, 41, 25), "> Attempted to GotoLine past End Of File.");
}

TEST_F(ViewTest, AFileTooLargeForTheIndexIsShownInPart) {
  // 256-byte blocks, and room for the longest index but not for a wider block.
  std::string bytes;
  for (int i = 1; bytes.size() < 2200000; ++i) bytes += "line " + std::to_string(i) + "\r\n";
  const std::string name = machine_.Write("HUGE.TXT", bytes);
  heap::SetFree(256 + kMaxIndexEntries * 8 + 1000);
  pc::rt::SetTextAttr(kViewColours);
  // Built directly instead of through Open, to pass the block size of 256 and to open the file
  // after the heap has been limited.
  FileScroller view(1, 2, 79, 24, name, 256);
  ASSERT_NE(view.reader(), nullptr);
  ASSERT_TRUE(view.reader()->cut);
  const int32_t shown = view.lineCount;
  EXPECT_LT(shown, 250000);
  fe_.Then([&] {
    const std::string note = "  File cut: only its first " + std::to_string(shown) + " lines are shown";
    // The note follows the 27 columns of key hints and is padded with blanks to column 79, 52
    // columns in all.
    EXPECT_EQ(fe_.Text(28, 79, 25), note + std::string(52 - note.size(), ' '));
    // The 8 columns read hold "line " and the first three digits of the number.
    EXPECT_EQ(fe_.Text(1, 8, 24), "line " + std::to_string(shown).substr(0, 3));
  });
  fe_.Type("q");
  view.Run();
  // The last page ends at the last line shown, not at the file's own last line, so its top is 22
  // lines above that.
  EXPECT_EQ(view.topLine, shown - 22);
}

}  // namespace
}  // namespace qs
