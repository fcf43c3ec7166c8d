// The scroll-back file: what is recorded, written in blocks and out before
// a child runs, a full disk that stops only the recording, and no file left
// behind on any way out.
#include "session/scrollback.h"

#include <signal.h>

#include <fstream>
#include <sstream>

#include "emulation/emulation.h"
#include "emulation/video_primitives.h"
#include "platform/dos.h"
#include "platform/tests/file_size_limit.h"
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
  std::string OnDisk(const std::string& name = "scrbuff.scr") {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::string FileText() {
    FlushScrollBack();
    return OnDisk();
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

TEST_F(ScrollBackTest, WrittenInBlocksAndOutBeforeAChildRuns) {
  OpenScrollBack();
  std::string text;
  for (int i = 0; i < 20; ++i) text += "line " + std::to_string(i) + "\r\n";
  Receive(text);
  EXPECT_EQ(OnDisk(), "") << "a block is not full yet";
  // A child program sees everything recorded so far.
  pc::dos::Command copy;
  copy.text = "cp scrbuff.scr seen.txt";
  ASSERT_EQ(pc::dos::RunCommand(copy), 0);
  EXPECT_EQ(OnDisk("seen.txt"), OnDisk());
  EXPECT_NE(OnDisk("seen.txt").find("line 19"), std::string::npos);
}

TEST_F(ScrollBackTest, FullDiskStopsTheRecordingWithAMessageAndTheSessionGoesOn) {
  constexpr size_t kDiskTakes = 6000;
  bool shown = false;
  {
    testsupport::FileSizeLimit full(kDiskTakes);
    OpenScrollBack();
    screen_.Then([&] {
      shown = screen_.Contains("SCRBUFF.SCR could not be written");
      screen_.Enter();
    });
    std::string text;
    for (int i = 0; i < 1000; ++i) text += "line " + std::to_string(i) + "\r\n";
    Receive(text);
    RecordTyped('x');
    FlushScrollBack();
  }
  EXPECT_TRUE(shown) << screen_.Dump();
  EXPECT_TRUE(screen_.ScriptDone()) << "the message came once";
  EXPECT_FALSE(ScrollBackRecording());
  EXPECT_TRUE(ScrollBackOn()) << "what was recorded stays for Alt-B";
  EXPECT_EQ(OnDisk().size(), kDiskTakes) << "what the disk took";
  CloseScrollBack();
  EXPECT_FALSE(std::filesystem::exists(dir_ / "scrbuff.scr"));
}

TEST_F(ScrollBackTest, NoFileIsLeftBehindAfterASignal) {
  for (int sig : {SIGTERM, SIGHUP}) {
    EXPECT_EXIT(
        {
          pc::MachineConfig config;  // booted as the program is: with its signal handlers
          config.drives[2] = dir_;
          pc::Boot(std::move(config), &screen_);
          ui::ToolkitStartup();
          OpenScrollBack();
          Receive("recorded\r\n");
          raise(sig);
          pc::Delay(1);  // the next wait ends the program through the exit chain
          std::exit(0);
        },
        testing::ExitedWithCode(128 + sig), "");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "scrbuff.scr")) << sig;
  }
}

}  // namespace
}  // namespace tolvan
