#include "session/scrollback.h"

#include <fstream>
#include <sstream>

#include "emulation/emulation.h"
#include "emulation/video_primitives.h"
#include "session/tests/terminal_fixture.h"

namespace tolvan {
namespace {

class ScrollBackTest : public TerminalFixture {
 protected:
  void SetUp() override {
    TerminalFixture::SetUp();
    Settings().main = DefaultSetup();
    EmuSetHooks(VideoHooks());
  }
  void TearDown() override {
    CloseScrollBack();
    TerminalFixture::TearDown();
  }
  void Receive(std::string_view bytes) {
    for (char c : bytes) {
      EmuWriteChar(static_cast<uint8_t>(c));
      RecordReceived(static_cast<uint8_t>(c));
    }
  }
  std::string FileText() {
    FlushScrollBack();
    std::ifstream in(dir_ / "scrbuff.scr", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};

TEST_F(ScrollBackTest, RecordsWhatTheCursorLeavesBehind) {
  OpenScrollBack();
  ASSERT_TRUE(ScrollBackOn());
  // The LF moves the cursor to row 2 (the first byte also records the blank
  // at the end of row 1); then "AB", CR, LF as a remote sends them.
  Receive("\n");
  Receive("AB\r\n");
  RecordTyped('x');
  RecordTyped(13);  // a typed Enter is a lone CR
  EXPECT_EQ(FileText(), " AB\r\n x\r");
}

TEST_F(ScrollBackTest, WrappedLineIsRecordedWithoutALineEnd) {
  OpenScrollBack();
  Receive("\n");
  std::string line;
  for (int i = 0; i < 80; ++i) line += static_cast<char>('a' + i % 26);
  Receive(line);
  EXPECT_EQ(FileText(), " " + line);
}

TEST_F(ScrollBackTest, NothingIsKeptWhenSwitchedOffOrAtTheEnd) {
  Settings().main.ScrollBackBuffer = 0;
  OpenScrollBack();
  EXPECT_FALSE(ScrollBackOn());
  Receive("text\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "scrbuff.scr"));

  Settings().main.ScrollBackBuffer = 10;
  OpenScrollBack();
  Receive("x");
  EXPECT_TRUE(std::filesystem::exists(dir_ / "scrbuff.scr"));
  CloseScrollBack();
  EXPECT_FALSE(std::filesystem::exists(dir_ / "scrbuff.scr"));
}

}  // namespace
}  // namespace tolvan
