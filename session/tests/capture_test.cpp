// The capture file in the terminal loop: what is kept and exactly how, the
// buffer written out when full, before a child program and at the end, and
// a file that cannot be opened or written.
#include "session/capture.h"

#include <signal.h>
#include <sys/resource.h>

#include <fstream>
#include <sstream>

#include "emulation/video_primitives.h"
#include "session/terminal.h"
#include "session/tests/terminal_fixture.h"
#include "ui/system.h"

namespace tolvan {
namespace {

class CaptureTest : public TerminalFixture {
 protected:
  void SetUp() override {
    TerminalFixture::SetUp();
    // RTS holds the far end while the terminal is busy, as CTS/RTS does by
    // default: nothing the line sends is lost.
    serial::ComCtsFlow = true;
    line_->SetCts(true);
    OpenLine();
    EmuSetHooks(VideoHooks());
    Settings().main.CaptureFile = "C:\\SESSION.CAP";
  }
  void TearDown() override {
    StopCapture();
    TerminalFixture::TearDown();
  }
  // Alt-L, with the box it shows read and closed.
  std::string Toggle() {
    std::string box;
    screen_.Then([&] {
      for (int y = 1; y <= 25; ++y) box += screen_.Row(y) + "\n";
    });
    screen_.Enter();
    ToggleCapture();
    return box;
  }
  std::string File(const char* name = "SESSION.CAP") {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

// Every byte value but the two start sequences' completions, and a piece of
// ANSI art longer than the buffer.
std::string RemoteOutput() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  for (int i = 0; i < 120; ++i) bytes += "\x1b[1;3" + std::to_string(i % 8) + "m\xdb\xdb\xb1\xb0 row " + std::to_string(i) + "\r\n";
  return bytes;
}

TEST_F(CaptureTest, KeepsWhatTheRemoteSentByteForByteWhileOn) {
  RunLoop("before capture\r\n");
  const std::string on = Toggle();
  EXPECT_NE(on.find("Capture on: received text is added to"), std::string::npos) << on;
  EXPECT_NE(on.find("C:\\SESSION.CAP"), std::string::npos) << on;
  EXPECT_TRUE(CaptureOn());

  const std::string art = RemoteOutput();
  ASSERT_GT(art.size(), 2048u);
  RunLoop(art);
  // A 1 KB buffer: all but the last part is in the file already.
  EXPECT_EQ(File(), art.substr(0, art.size() / 1024 * 1024));
  // A ZModem start that turns out to be text is kept as text.
  RunLoop("**\x18" "BX");
  const std::string off = Toggle();
  EXPECT_NE(off.find("Capture off: the file is closed."), std::string::npos) << off;
  EXPECT_FALSE(CaptureOn());
  RunLoop("after capture\r\n");
  EXPECT_EQ(File(), art + "**\x18" "BX");

  // On again: added to the end of the same file.
  Toggle();
  RunLoop("second part");
  StopCapture();
  EXPECT_EQ(File(), art + "**\x18" "BX" + "second part");
}

TEST_F(CaptureTest, WrittenOutBeforeAChildProgramRuns) {
  Toggle();
  RunLoop("seen by the child");
  // The child copies the capture file as it finds it.
  ui::RunCommand("cp SESSION.CAP CHILD.CAP");
  EXPECT_EQ(File("CHILD.CAP"), "seen by the child");
  EXPECT_TRUE(CaptureOn());
}

TEST_F(CaptureTest, AFileThatCannotBeOpenedIsReportedAndCaptureStaysOff) {
  Settings().main.CaptureFile = "C:\\NO\\SUCH\\FOLDER.CAP";
  const std::string box = Toggle();
  EXPECT_NE(box.find("The capture file cannot be opened:"), std::string::npos) << box;
  EXPECT_NE(box.find("C:\\NO\\SUCH\\FOLDER.CAP"), std::string::npos) << box;
  EXPECT_FALSE(CaptureOn());
  RunLoop("still running");
  EXPECT_NE(screen_.Row(1).find("still running"), std::string::npos);
}

TEST_F(CaptureTest, AWriteThatFailsTurnsCaptureOffAndIsReported) {
  Toggle();
  // The file may not grow past 1500 bytes: the second buffer's write fails.
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 1500;
  setrlimit(RLIMIT_FSIZE, &small);
  std::string box;
  screen_.Then([&] {
    for (int y = 1; y <= 25; ++y) box += screen_.Row(y) + "\n";
  });
  screen_.Enter();
  RunLoop(std::string(3000, 'x'));
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &old, nullptr);
  EXPECT_FALSE(CaptureOn());
  EXPECT_NE(box.find("The capture file cannot be written:"), std::string::npos) << box;
  EXPECT_NE(box.find("Capture is off."), std::string::npos) << box;
  EXPECT_TRUE(screen_.ScriptDone());
  EXPECT_EQ(File().substr(0, 1024), std::string(1024, 'x'));
}

}  // namespace
}  // namespace tolvan
