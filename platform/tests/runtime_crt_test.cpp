// The Crt console: window-relative cursor, wrap and scroll inside the
// window, control characters, clearing, key reading, and standard output
// on the host while no screen is shown.
#include "platform/bios.h"
#include "platform/cpu.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/tests/dos_test_support.h"

namespace {

namespace rt = pc::rt;

// Takes absolute 1-based screen coordinates whatever window is set, so a test can look just
// outside the window. A cell is two bytes, character first and attribute second: Char(9, 7) reads
// offset (6 * 80 + 8) * 2 = 976.
uint8_t Char(int x, int y) { return pc::PeekB(pc::bios::TextSegment(), static_cast<uint16_t>(((y - 1) * 80 + x - 1) * 2)); }
uint8_t Attr(int x, int y) {
  return pc::PeekB(pc::bios::TextSegment(), static_cast<uint16_t>(((y - 1) * 80 + x - 1) * 2 + 1));
}
std::string Text(int x1, int x2, int y) {
  std::string s;
  for (int x = x1; x <= x2; ++x) s += static_cast<char>(Char(x, y));
  return s;
}

class CrtTest : public ::testing::Test {
 protected:
  // The dots in attribute 0x07 are a background for every test: a write or clear that leaks out of
  // a window replaces one and shows up in Text or Attr.
  void SetUp() override {
    dostest::BootMachine({});
    rt::SetTextAttr(0x07);
    rt::ClrScr();
    for (int y = 1; y <= 25; ++y) {
      rt::GotoXY(1, y);
      rt::Write(std::string(y == 25 ? 79 : 80, '.'));  // a full last row would scroll
    }
  }
};

TEST_F(CrtTest, WindowWrapsAndScrollsInsideItself) {
  rt::Window(10, 5, 14, 7);  // 5 x 3
  rt::SetTextAttr(0x1F);
  rt::ClrScr();
  EXPECT_EQ(rt::WhereX(), 1);
  EXPECT_EQ(rt::WhereY(), 1);
  // The rows fill as ABCDE, FGHIJ, KLMNO; P needs a fourth row, so ABCDE scrolls away and PQ lands
  // on the bottom row.
  rt::Write("ABCDEFGHIJKLMNOPQ");  // 17 characters: wraps at 5, scrolls after 15
  // Columns 9 and 15 lie just outside the window, so the dots at both ends prove that neither the
  // wrap nor the scroll touched them.
  EXPECT_EQ(Text(9, 15, 5), ".FGHIJ.");
  EXPECT_EQ(Text(9, 15, 6), ".KLMNO.");
  EXPECT_EQ(Text(9, 15, 7), ".PQ   .");
  EXPECT_EQ(Text(9, 15, 4), ".......");
  EXPECT_EQ(Text(9, 15, 8), ".......");
  // Column 12 of the new bottom row was never written to: the scroll itself must fill it with the
  // current attribute.
  EXPECT_EQ(Attr(12, 7), 0x1F);
  EXPECT_EQ(Attr(9, 7), 0x07);
  EXPECT_EQ(rt::WhereX(), 3);
  EXPECT_EQ(rt::WhereY(), 3);
  uint8_t col, row;
  pc::bios::CursorPos(col, row);
  // Window column 3 is screen column 10 + 2 = 12, or 11 counted from 0; row 3 is 5 + 2 = 7, or 6.
  EXPECT_EQ(col, 11);  // the BIOS cursor is absolute, 0-based
  EXPECT_EQ(row, 6);
}

TEST_F(CrtTest, ControlCharacters) {
  struct Case {
    const char* text;
    const char* row1;  // window row 1 afterwards
    const char* row2;
    int x, y;
  };
  // In the fourth case the first BS stays at column 1, A moves the cursor to 2, two more BS bring
  // it back to 1 and no further, and B overwrites A, leaving the cursor at 2.
  const Case cases[] = {
      {"AB\rC", "CB        ", "          ", 2, 1},
      {"AB\nC", "AB        ", "  C       ", 4, 2},  // LF keeps the column
      {"AB\r\nC", "AB        ", "C         ", 2, 2},
      {"\bA\b\bB", "B         ", "          ", 2, 1},  // BS stops at the edge
      {"ABC\bX", "ABX       ", "          ", 4, 1},
      {"A\aB", "AB        ", "          ", 3, 1},  // BEL writes nothing
  };
  for (const auto& c : cases) {
    // PrintToString escapes the control characters, so a failure names its case legibly.
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    rt::Window(21, 11, 30, 12);
    rt::ClrScr();
    rt::Write(c.text);
    EXPECT_EQ(Text(21, 30, 11), c.row1);
    EXPECT_EQ(Text(21, 30, 12), c.row2);
    EXPECT_EQ(rt::WhereX(), c.x);
    EXPECT_EQ(rt::WhereY(), c.y);
  }
}

TEST_F(CrtTest, ClearingStaysInsideTheWindow) {
  rt::Window(3, 3, 8, 4);
  rt::GotoXY(3, 2);
  // Window column 3, row 2 is screen column 5, row 4. Clearing stops at the window's right edge,
  // column 8, not at the screen's.
  rt::ClrEol();
  EXPECT_EQ(Text(1, 10, 4), "....    ..");
  EXPECT_EQ(Text(1, 10, 3), "..........");
  rt::GotoXY(7, 1);  // outside the window: ignored
  EXPECT_EQ(rt::WhereX(), 3);
  rt::Window(0, 1, 5, 5);  // invalid: ignored
  EXPECT_EQ(rt::WhereY(), 2);
  rt::Window(1, 1, 80, 25);
  rt::GotoXY(80, 25);
  EXPECT_EQ(rt::WhereX(), 80);
}

TEST_F(CrtTest, ExtendedKeysComeAsTwoCharacters) {
  EXPECT_FALSE(rt::KeyPressed());
  // F1 has no character, so ReadKey gives 0 and then the scan code; for 'a' the scan code is not
  // returned.
  pc::keyboard::PushKey(0x3B, 0);     // F1
  pc::keyboard::PushKey(0x1E, 'a');
  EXPECT_TRUE(rt::KeyPressed());
  EXPECT_EQ(rt::ReadKey(), 0);
  EXPECT_TRUE(rt::KeyPressed());
  EXPECT_EQ(rt::ReadKey(), 0x3B);
  EXPECT_EQ(rt::ReadKey(), 'a');
  EXPECT_FALSE(rt::KeyPressed());
}

TEST_F(CrtTest, DosOutputWithoutScreenReachesHostStdoutInUtf8) {
  rt::AssignOutput(rt::Output::kDos);
  // Text still buffered must go out before descriptor 1 is redirected, or it would end up in the
  // file.
  fflush(stdout);
  char name[] = "/tmp/tolvan-out-XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  const int saved = dup(1);
  dup2(fd, 1);
  rt::WriteLn("Caf\x82 \xC4\xC4 ok");
  // Restored before the checks, so that their reports go to the real output. WriteLn's bytes must
  // have left any buffer by now to be in the file.
  dup2(saved, 1);
  close(saved);
  close(fd);
  // In code page 437, 0x82 is e acute and 0xC4 the horizontal box line, which take two and three
  // bytes in UTF-8.
  EXPECT_EQ(dostest::ReadHostFile(name), "Caf\xC3\xA9 \xE2\x94\x80\xE2\x94\x80 ok\r\n");
  unlink(name);
  EXPECT_EQ(Text(1, 5, 1), ".....");  // nothing drawn
  rt::AssignOutput(rt::Output::kCrt);
}

TEST_F(CrtTest, SwapVectorsExchangesTheSavedSet) {
  static int hits = 0;
  auto handler = [] { ++hits; };
  const pc::InterruptHandler before = pc::GetVector(0x23);
  pc::SetVector(0x23, handler);
  // The saved set still holds the earlier 0x23 handler. The first swap brings it in and puts the
  // test's handler aside; the second brings that back, which a plain restore would not do.
  rt::SwapVectors();
  EXPECT_EQ(pc::GetVector(0x23), before);
  rt::SwapVectors();
  EXPECT_EQ(pc::GetVector(0x23), static_cast<pc::InterruptHandler>(handler));
  EXPECT_EQ(hits, 0);
}

}  // namespace
