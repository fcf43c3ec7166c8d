// How many received bytes a pass of the terminal loop finds waiting must
// not change what the terminal leaves behind. The same remote output is fed
// one byte at a time (every pass shows one byte), in chunks that split the
// start sequences, and all at once on a line at full speed (passes show long
// runs); the screen, the scroll-back file, the capture file, the usage log
// and what went out on the line must come out the same. Keys and a click
// come in while particular bytes are being shown (the emulation's replies
// bring them), so each must be acted on after that very byte.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "emulation/emu_state.h"
#include "emulation/emulation.h"
#include "emulation/tests/text_run_cases.h"
#include "emulation/video_primitives.h"
#include "platform/bios.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/mouse.h"
#include "platform/tests/file_size_limit.h"
#include "session/capture.h"
#include "session/scrollback.h"
#include "session/terminal.h"
#include "session/tests/terminal_fixture.h"
#include "session/usage_log.h"

namespace tolvan {
namespace {

using test::kTextRunPieces;
using test::kTextRunSetups;
using test::TextRunSetup;
using test::VideoAndCursor;

// ANSI art with the sequences a pass must not tear apart: cursor reports
// whose replies bring input, ZModem and presentation starts that come to
// nothing, a '*' in the text, scrolling, clearing and moving.
std::string RemoteOutput() {
  std::string s = "\x1b[2J\x1b[HWelcome\r\n";
  for (int i = 0; i < 300; ++i) {
    s += "\x1b[1;3" + std::to_string(i % 8) + "m\xdb\xb1\xb0 row " + std::to_string(i) + " 2 * " +
         std::to_string(i) + "\r\n";
    if (i % 40 == 7) s += "\x1b[6n";  // a reply, and with it a key or a click
    if (i == 50) s += "**\x18" "B0X and on\r\n";
    if (i == 90) s += "**\x18" "b0" "\x1b[31mY\r\n";
    if (i == 130) s += "\x0e\x0e" "A broken request\r\n";
    if (i == 170) s += "\x1b[10;20Hmoved\x1b[K\x1b[24;1H";
    if (i == 210) s += "\x1b[2J";
    // A presentation request answered: what comes while it waits for the
    // remote's picture is shown but not kept; the key the reply brings ends it.
    if (i == 260) s += "\x0e\x0e\x0f" "shown while the request waits\x1b[6n";
  }
  return s + "\x1b[0mThe end\r\n";
}

// The input the emulation's replies bring, in turn: a key, a click on the
// bar's right end (face 4 sends a CR), the button up, another key; the
// eighth reply's key ends the presentation's wait.
void InputWithReply(int reply) {
  switch (reply % 4) {
    case 0: pc::keyboard::PushKey(0x25, 'k'); break;
    case 1: pc::mouse::HostEvent(79, 25, pc::mouse::kLeft); break;
    case 2: pc::mouse::HostEvent(79, 24, 0); break;
    default: pc::keyboard::PushKey(0x10, 'q'); break;
  }
}

int g_replies = 0;

void ReplyAndInput(std::string_view reply) {
  serial::ComPutString(reply);
  InputWithReply(g_replies++);
}

struct Outcome {
  std::string video, scroll_back, capture, usage_log, sent;
  int replies = 0;
};

void ExpectSame(const Outcome& other, const Outcome& one, const std::string& what) {
  EXPECT_EQ(other.video, one.video) << what;
  EXPECT_EQ(other.scroll_back, one.scroll_back) << what;
  EXPECT_EQ(other.capture, one.capture) << what;
  EXPECT_EQ(other.usage_log, one.usage_log) << what;
  EXPECT_EQ(other.sent, one.sent) << what;
  EXPECT_EQ(other.replies, one.replies) << what;
}

// The screen with the BIOS cursor, and what the scroll-back recorded.
struct Recorded {
  std::string screen, scroll_back;
};

std::string RandomStream(std::mt19937& random, size_t length) {
  std::uniform_int_distribution<size_t> pick(0, std::size(kTextRunPieces) - 1);
  std::string s;
  while (s.size() < length) s += kTextRunPieces[pick(random)];
  return s;
}

class TerminalRunsTest : public TerminalFixture {
 protected:
  // The terminal's line at full speed with CTS/RTS flow control, the
  // emulation for the terminal type, then `setup`, and the scroll-back
  // recording.
  void StartRecording(uint8_t terminal_type, void (*setup)()) {
    BootMachine(1000000);
    screen_.OnStallDo([] {});
    ui::ToolkitStartup();
    EmuStartup();
    line_->SetDcd(true);
    line_->SetCts(true);
    line_->SetDsr(true);
    OpenLine();
    serial::ComCtsFlow = true;
    Settings().main.TerminalType = terminal_type;
    switch (terminal_type) {
      case 2: EmuSelectAvatar0(false); break;
      case 5: EmuSetAnsiFallback(true); break;
      case 6: EmuSelectAnsi(); break;
      default: break;
    }
    EmuSetHooks(VideoHooks());
    setup();
    OpenScrollBack();
  }

  // One byte drawn and recorded at a time, as the loop did while the
  // scroll-back recorded.
  static void ByteByByte(uint8_t terminal_type, const std::string& bytes) {
    for (unsigned char b : bytes) {
      if (terminal_type == 1) EmuWriteChar(b);
      else EmuFeedByte(b);
      RecordReceived(b);
    }
  }

  // The terminal's passes until the line has delivered the bytes and the
  // loop has shown them all.
  void ShowAll(std::string_view bytes) {
    line_->Push(bytes);
    bool busy = false;
    for (int quiet = 0; quiet < 3;) {
      TerminalPass(busy);
      quiet = busy || line_->Pending() || serial::ComCharReady() ? 0 : quiet + 1;
    }
  }

  Recorded Left() {
    Recorded r{VideoAndCursor(), {}};
    FlushScrollBack();
    r.scroll_back = File(kScrollBackFileName);
    CloseScrollBack();
    return r;
  }

  std::string File(const char* name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // The whole terminal from start to end on a line at full speed with
  // CTS/RTS flow control, the remote output pushed `chunk` bytes at a time
  // whenever the terminal has nothing left to do (0: all at once);
  // scroll_back 0 records nothing.
  Outcome Run(const std::string& bytes, size_t chunk, uint8_t terminal_type, uint16_t scroll_back = 64) {
    for (const char* name : {"USAGE.LOG", "SESSION.CAP"}) std::filesystem::remove(dir_ / name);
    BootMachine(1000000);
    ui::ToolkitStartup();
    EmuStartup();
    line_->SetDcd(true);
    line_->SetCts(true);
    line_->SetDsr(true);
    Settings().main = DefaultSetup();
    Settings().first_run = false;
    SetupRecord& s = Settings().main;
    s.TerminalType = terminal_type;
    s.CtsRts = 1;
    s.XonXoff = 2;  // CTS/RTS alone holds the far end: nothing of flow control goes out
    s.AutoZmodem = 1;
    s.ScrollBackBuffer = scroll_back;
    s.DefaultUsageLog = 1;
    s.UsageLogFile = "C:\\USAGE.LOG";
    s.CaptureFile = "C:\\SESSION.CAP";
    EXPECT_TRUE(StartTerminal());
    Term().face = 4;
    g_replies = 0;
    EmuHooks hooks = VideoHooks();
    hooks.reply = ReplyAndInput;
    EmuSetHooks(hooks);
    screen_.Enter();  // closes the capture box
    ToggleCapture();
    line_->TakeSent();

    size_t pushed = 0;
    bool hung_up = false;
    screen_.OnStallDo([&] {
      if (pushed < bytes.size()) {
        const size_t n = chunk == 0 ? bytes.size() : std::min(chunk, bytes.size() - pushed);
        line_->Push(std::string_view(bytes).substr(pushed, n));
        pushed += n;
        screen_.Then([] {});  // the wait goes on at once, and the line is read
      } else if (!hung_up) {
        hung_up = true;
        line_->SetDcd(false);  // the call ends: the usage log gets its line
      } else {
        Term().end_loop = true;
      }
    });
    TerminalLoop();
    EXPECT_EQ(serial::ComLostBytes(), 0u);

    Outcome out;
    out.video.assign(reinterpret_cast<const char*>(pc::FarPtr(0xB800, 0)), 80 * 25 * 2);
    out.replies = g_replies;
    StopCapture();
    FlushScrollBack();
    out.scroll_back = File(kScrollBackFileName);
    CloseScrollBack();
    out.capture = File("SESSION.CAP");
    // Date, time and length of the call are the clock's: the rest counts.
    out.usage_log = File("USAGE.LOG");
    const size_t counts = out.usage_log.find("| received");
    if (counts != std::string::npos) out.usage_log.erase(0, counts);
    out.sent = line_->TakeSent();
    ShutdownPort();
    return out;
  }
};

TEST_F(TerminalRunsTest, WhatIsLeftDoesNotDependOnHowManyBytesAPassFinds) {
  const std::string bytes = RemoteOutput();
  // ANSI, AVATAR with ANSI, TTY (which draws the sequences, so no replies
  // and no input).
  for (uint8_t type : {uint8_t{6}, uint8_t{5}, uint8_t{1}}) {
    const Outcome one = Run(bytes, 1, type);
    if (type != 1) {
      // The cursor reports' replies went out, each followed by its input.
      EXPECT_EQ(one.replies, 9) << int{type};
      EXPECT_NE(one.sent.find("R" "k"), std::string::npos) << int{type};
      EXPECT_NE(one.sent.find("R\r"), std::string::npos) << int{type};
      EXPECT_NE(one.scroll_back.find("k"), std::string::npos) << int{type};
      EXPECT_NE(one.sent.find("\x0e\x0e\x0f" "6"), std::string::npos) << int{type};
      EXPECT_EQ(one.scroll_back.find("while the request waits"), std::string::npos) << int{type};
    }
    // All is captured but the request's last byte.
    std::string captured = bytes;
    captured.erase(captured.find("\x0e\x0e\x0f") + 2, 1);
    EXPECT_EQ(one.capture, captured) << int{type};
    EXPECT_NE(one.usage_log.find("| received " + std::to_string(bytes.size()) + " |"), std::string::npos)
        << one.usage_log;
    for (size_t chunk : {size_t{3}, size_t{1000}, size_t{0}}) {
      const std::string what = "type " + std::to_string(type) + ", chunks of " + std::to_string(chunk);
      ExpectSame(Run(bytes, chunk, type), one, what);
    }
  }
}

TEST_F(TerminalRunsTest, TextDrawnInRunsWithoutTheScrollBackLeavesTheSame) {
  // Without the scroll-back a pass draws the text it finds as runs; the
  // replies' keys and clicks still come after their very bytes.
  const std::string bytes = RemoteOutput();
  for (uint8_t type : {uint8_t{6}, uint8_t{5}, uint8_t{1}}) {
    const Outcome one = Run(bytes, 1, type, 0);
    if (type != 1) {
      EXPECT_EQ(one.replies, 9) << int{type};
    }
    EXPECT_TRUE(one.scroll_back.empty()) << int{type};
    for (size_t chunk : {size_t{3}, size_t{1000}, size_t{0}}) {
      const std::string what = "type " + std::to_string(type) + ", chunks of " + std::to_string(chunk);
      ExpectSame(Run(bytes, chunk, type, 0), one, what);
    }
    // And the same as with the scroll-back recording, which draws byte by byte.
    const Outcome recorded = Run(bytes, 0, type);
    EXPECT_EQ(recorded.video, one.video) << int{type};
    EXPECT_EQ(recorded.capture, one.capture) << int{type};
    EXPECT_EQ(recorded.sent, one.sent) << int{type};
  }
}

TEST_F(TerminalRunsTest, RecordedTextDrawnInRunsLeavesWhatByteByByteLeaves) {
  // Random streams through the terminal's passes (which draw the text they
  // find a row at a time) and one byte at a time, the scroll-back
  // recording: the same screen and cursor and the same scroll-back file,
  // in windows smaller and larger than the screen, without the cursor, in
  // each wrap mode, with insert, the other writing directions and a locked
  // cursor; the long streams fill the recording's blocks.
  std::mt19937 random(11);
  for (const TextRunSetup& setup : kTextRunSetups) {
    // ANSI, AVT1/ANSI, AVT0, AVT1, TTY
    for (uint8_t type : {uint8_t{6}, uint8_t{5}, uint8_t{2}, uint8_t{4}, uint8_t{1}}) {
      for (size_t length : {size_t{300}, size_t{1500}, size_t{12000}}) {
        const std::string bytes = RandomStream(random, length);
        // Between the halves a byte moves the cursor back unrecorded, as
        // bytes the terminal shows but does not record do.
        const std::string first = bytes.substr(0, length / 2), second = bytes.substr(length / 2);
        const auto back_unrecorded = [type] { (type == 1 ? EmuWriteChar : EmuFeedByte)('\b'); };
        StartRecording(type, setup.apply);
        ByteByByte(type, first);
        back_unrecorded();
        ByteByByte(type, second);
        const Recorded one = Left();
        StartRecording(type, setup.apply);
        ShowAll(first);
        back_unrecorded();
        ShowAll(second);
        const Recorded runs = Left();
        const std::string what = std::string(setup.name) + ", type " + std::to_string(type) + ", " +
                                 std::to_string(length) + " bytes";
        EXPECT_EQ(runs.screen, one.screen) << what;
        EXPECT_EQ(runs.scroll_back, one.scroll_back) << what;
      }
    }
  }
}

TEST_F(TerminalRunsTest, AFullDiskStopsTheRecordingAfterTheSameByteAsByteByByte) {
  // The message box comes after the byte whose record fills the block the
  // disk does not take, whatever a pass found waiting: the screen under it,
  // what follows and what reached the disk are the same. That byte lies
  // amid a line's text.
  std::string bytes;
  for (int i = 0; i < 200; ++i)
    bytes += "\x1b[1;3" + std::to_string(i % 8) + "mline " + std::to_string(i) + std::string(60, '.') + "\r\n";
  Recorded left[2];
  std::string under_box[2];
  for (int runs = 0; runs < 2; ++runs) {
    StartRecording(6, [] {});
    screen_.Then([&] {
      EXPECT_TRUE(screen_.Contains("SCRBUFF.SCR could not be written")) << screen_.Dump();
      under_box[runs] = VideoAndCursor();
      screen_.Enter();
    });
    {
      testsupport::FileSizeLimit full(6000);
      if (runs) ShowAll(bytes);
      else ByteByByte(6, bytes);
    }
    EXPECT_TRUE(screen_.ScriptDone()) << runs;
    EXPECT_FALSE(ScrollBackRecording()) << runs;
    left[runs] = Left();
  }
  EXPECT_FALSE(under_box[0].empty());
  EXPECT_EQ(under_box[1], under_box[0]);
  EXPECT_EQ(left[1].screen, left[0].screen);
  EXPECT_EQ(left[1].scroll_back, left[0].scroll_back);
  EXPECT_EQ(left[0].scroll_back.size(), 6000u);
}

TEST_F(TerminalRunsTest, WaitingKeysAreTakenOneAPassWithOneByteBetween) {
  // As with one byte a pass: each waiting key is acted on after the next
  // byte, however many bytes wait; then a pass shows the run.
  BootMachine(1000000);
  screen_.OnStallDo([] {});
  line_->SetDcd(true);
  line_->SetCts(true);
  EmuStartup();
  EmuSelectAnsi();
  EmuSetHooks(VideoHooks());
  OpenLine();
  serial::ComCtsFlow = true;
  line_->Push("0123456789abcdefghijklmnopqrstuvwxyz");
  for (int i = 0; i < 20 && serial::ComReceiveCount() < 36; ++i) pc::Delay(1);
  ASSERT_EQ(serial::ComReceiveCount(), 36);
  pc::keyboard::PushKey(0x10, 'q');
  pc::keyboard::PushKey(0x11, 'w');
  bool busy = false;
  TerminalPass(busy);
  EXPECT_EQ(screen_.Row(1).substr(0, 3), "0  ");
  Drain();
  EXPECT_EQ(line_->Sent(), "q");
  TerminalPass(busy);
  EXPECT_EQ(screen_.Row(1).substr(0, 3), "01 ");
  TerminalPass(busy);
  EXPECT_EQ(screen_.Row(1).substr(0, 37), "0123456789abcdefghijklmnopqrstuvwxyz ");
  Drain();
  EXPECT_EQ(line_->Sent(), "qw");
}

}  // namespace
}  // namespace tolvan
