// The remote start sequences in the terminal loop: what is only shown, a
// key that ends the wait, the automatic download from a real sz, and the
// graphics presentation exchange.
#include "session/remote_start.h"

#include <gtest/gtest.h>

#include "emulation/video_primitives.h"
#include "session/terminal.h"
#include "session/tests/terminal_fixture.h"
#include "transfer/tests/zmodem_line_fixture.h"
#include "ui/screen.h"

namespace tolvan {
namespace {

namespace fs = std::filesystem;

class RemoteStartTest : public TerminalFixture {
 protected:
  void SetUp() override {
    TerminalFixture::SetUp();
    OpenLine();
    EmuSetHooks(VideoHooks());
    Term().line.port = 1;
    Term().current_speed = 2400;
  }
  // Runs the loop until the line has delivered everything and the driver's
  // ring is empty.
  std::string Screen() {
    std::string s;
    for (int y = 1; y <= 24; ++y) s += screen_.Row(y) + "\n";
    return s;
  }
  // What the bytes draw when nothing recognises them.
  std::string PlainScreen(std::string_view bytes) {
    for (char c : bytes) EmuFeedByte(static_cast<uint8_t>(c));
    std::string s = Screen();
    VideoFillRegion(1, 1, 80, 24, 7, ' ');
    EmuReset(80, 25);
    VideoGotoXY(1, 1);
    return s;
  }
};

TEST_F(RemoteStartTest, SequencesThatDoNotCompleteAreOnlyShown) {
  struct Case {
    const char* what;
    std::string bytes;
    uint8_t auto_zmodem;
  } cases[] = {
      {"detector ends at a wrong byte", "**\x18" "BX, and on", 1},
      {"lower-case b, last byte wrong", "**\x18" "b0X", 1},
      {"automatic download off", "**\x18" "B00000000000000\r\n", 2},
      {"presentation request broken off", "\x0e\x0e" "A", 1},
      {"a '*' that is plain text", "2 * 3 = 6", 1},
  };
  for (const Case& c : cases) {
    const std::string plain = PlainScreen(c.bytes);
    Settings().main.AutoZmodem = c.auto_zmodem;
    RunLoop(c.bytes);
    EXPECT_EQ(Screen(), plain) << c.what;
    EXPECT_EQ(line_->TakeSent(), "") << c.what;
    VideoFillRegion(1, 1, 80, 24, 7, ' ');
    EmuReset(80, 25);
    VideoGotoXY(1, 1);
  }
}

TEST_F(RemoteStartTest, AKeyEndsTheWaitAndIsHandledNormally) {
  // The detector waits for the third byte; a key ends the wait and goes out.
  bool typed = false;
  screen_.OnStallDo([&] {
    if (!typed) screen_.Type("q");
    typed = true;
  });
  RunLoop("**");
  EXPECT_TRUE(typed);
  EXPECT_EQ(line_->TakeSent(), "q");
  RunLoop("\x18" "B00");  // the rest is shown as plain bytes then
  EXPECT_EQ(line_->TakeSent(), "");
}

TEST_F(RemoteStartTest, PresentationThatStopsHalfWayIsEndedByAKey) {
  // The request is answered (a VGA here); the remote then never sends its
  // 0x0E: a key ends the wait and goes out.
  line_->SetDcd(true);
  bool typed = false;
  screen_.OnStallDo([&] {
    if (!typed) screen_.Type("z");
    typed = true;
  });
  RunLoop("\x0e\x0e\x0f" "no picture after all");
  EXPECT_EQ(line_->TakeSent(), "\x0e\x0e\x0f" "6z");
  EXPECT_NE(screen_.Row(1).find("no picture after all"), std::string::npos);
}

TEST(GraphicsAdapterReply, ClassesOfTheAdapterDetection) {
  const char expected[] = {'-', '-', '1', '1', '1', '3', '3', '6', '6'};
  for (int type = 0; type <= 8; ++type) EXPECT_EQ(GraphicsAdapterReply(type), expected[type]) << type;
}

// With a real sz on the far end of a tcp: line.
class RemoteStartLineTest : public ztest::ZmodemLineTest {
 protected:
  void Start(const std::string& command) {
    Connect(command, {}, 1000);
    Settings().main = DefaultSetup();
    Settings().first_run = false;
    Term().line.port = 1;
    Term().current_speed = 115000;
    EmuStartup();
    EmuSetHooks(VideoHooks());
    fs::create_directories(local_ / "TOLVAN");
  }
  // Runs the terminal loop until done() holds (at most 30 s).
  template <typename Done>
  bool Loop(Done done) {
    const uint64_t until = pc::MonotonicMicros() + 30'000'000;
    bool busy = false;
    while (!done() && pc::MonotonicMicros() < until) {
      TerminalPass(busy);
      if (!busy) pc::Idle();
    }
    return done();
  }
  std::string Row(int y) { return ui::ScreenReadText(1, 80, y); }
};

TEST_F(RemoteStartLineTest, SzOnTheFarEndStartsTheDownload) {
  const std::string data = ztest::RandomBytes(200'000, 9);
  ztest::WriteFile(remote_ / "auto.bin", data);
  Start("sh -c 'printf \"Welcome to the board\\r\\n\"; exec sz -b auto.bin'");
  EXPECT_TRUE(Loop([&] { return peer_->Done(); }));
  EXPECT_EQ(peer_->Wait(1), 0);
  EXPECT_TRUE(Term().zmodem_ok);
  EXPECT_EQ(ztest::ReadFile(local_ / "TOLVAN" / "AUTO.BIN"), data);
  // The terminal's screen is back: the greeting, no status window.
  EXPECT_EQ(Row(1).substr(0, 20), "Welcome to the board");
  EXPECT_EQ(Row(5).find("ZModem"), std::string::npos);
}

TEST_F(RemoteStartLineTest, SzAfterAFloodOfTextStartsTheDownloadMidRun) {
  // The request comes in the middle of what a pass finds waiting: the
  // download takes the line from there.
  const std::string data = ztest::RandomBytes(200'000, 11);
  ztest::WriteFile(remote_ / "flood.bin", data);
  // The remote floods once it has a byte from us, and waits while the ring is full.
  Start("sh -c 'dd bs=1 count=1 of=/dev/null 2>/dev/null; printf \"%s\\r\\n\" $(seq 1 30000); exec sz -b flood.bin'");
  serial::ComCtsFlow = true;
  serial::ComPutByte('g');
  EXPECT_TRUE(Loop([&] { return peer_->Done(); }));
  EXPECT_EQ(peer_->Wait(1), 0);
  EXPECT_TRUE(Term().zmodem_ok);
  EXPECT_EQ(serial::ComLostBytes(), 0u);
  EXPECT_EQ(ztest::ReadFile(local_ / "TOLVAN" / "FLOOD.BIN"), data);
  std::string screen;
  for (int y = 1; y <= 24; ++y) screen += Row(y) + "\n";
  EXPECT_NE(screen.find("29999"), std::string::npos) << screen;
}

TEST_F(RemoteStartLineTest, GraphicsPresentationFetchesThePictureAndShowsIt) {
  const std::string picture = ztest::RandomBytes(30'000, 10);
  ztest::WriteFile(remote_ / "sales.pcx", picture);
  ztest::WriteFile(local_ / "sales.pcx", "old picture");
  ztest::WriteFile(local_ / "sales.txt", "old text");
  // The picture program: a script that leaves a mark.
  ztest::WriteFile(root_ / "viewer.sh", "#!/bin/sh\necho shown > " + (root_ / "shown").string() + "\n");
  fs::permissions(root_ / "viewer.sh", fs::perms::owner_all);
  const std::string remote =
      "sh -c 'printf \"\\016\\016\\017\"; dd bs=1 count=4 of=reply1 2>/dev/null;"
      " printf \"here it comes\\016\\016\\017\"; sz -b sales.pcx; dd bs=1 count=3 of=reply2 2>/dev/null'";
  programs_.push_back({"SALESPCX.EXE", root_ / "viewer.sh"});
  Start(remote);
  EXPECT_TRUE(Loop([&] { return peer_->Done(); }));
  EXPECT_EQ(ztest::ReadFile(remote_ / "reply1"), "\x0e\x0e\x0f" "6");
  EXPECT_EQ(ztest::ReadFile(remote_ / "reply2"), "\x0e\x0e\x0f");
  EXPECT_EQ(ztest::ReadFile(local_ / "TOLVAN" / "SALES.PCX"), picture);
  EXPECT_FALSE(fs::exists(local_ / "sales.pcx"));
  EXPECT_FALSE(fs::exists(local_ / "sales.txt"));
  EXPECT_EQ(ztest::ReadFile(root_ / "shown"), "shown\n");
  // The two 0x0E of the request are shown as they came, then the text.
  EXPECT_EQ(Row(1).substr(2, 13), "here it comes");
}

}  // namespace
}  // namespace tolvan
