// The terminal loop on a line at full speed: with CTS/RTS flow control the
// far end is held while the ring is full, so a stream far longer than the
// ring is shown whole, one byte per pass.
#include <gtest/gtest.h>

#include <string>

#include "emulation/emulation.h"
#include "emulation/video_primitives.h"
#include "session/terminal.h"
#include "session/tests/terminal_fixture.h"

namespace tolvan {
namespace {

class TerminalLoopTest : public TerminalFixture {};

TEST_F(TerminalLoopTest, LineAtFullSpeedIsShownWhole) {
  BootMachine(1000000);
  screen_.OnStallDo([] {});
  line_->SetDcd(true);
  line_->SetCts(true);
  line_->SetDsr(true);
  EmuStartup();
  EmuSelectAnsi();
  EmuSetHooks(VideoHooks());
  Settings().main = DefaultSetup();
  Settings().main.ScrollBackBuffer = 0;
  Settings().first_run = false;
  serial::ComCtsFlow = true;
  serial::ComInit(1024, 1024, 0, 0, 0);
  ASSERT_TRUE(serial::ComOpen(1, 115000, 'N', 8, 1));

  // Numbered lines; the last ones stay on the screen.
  std::string text;
  for (int i = 0; i < 4000; ++i) text += "\x1b[1;3" + std::to_string(i % 8) + "mline " + std::to_string(i) + "\r\n";
  line_->Push(text);
  bool busy = false;
  int quiet = 0;
  const uint64_t give_up = pc::MonotonicMicros() + 20'000'000;
  while (quiet < 4 && pc::MonotonicMicros() < give_up) {
    TerminalPass(busy);
    if (busy) {
      quiet = 0;
    } else {
      if (line_->Pending() == 0) ++quiet;
      pc::Idle();
    }
  }
  EXPECT_EQ(line_->Pending(), 0u);
  EXPECT_EQ(serial::ComLostBytes(), 0u);
  EXPECT_NE(screen_.Row(24).find("line 3999"), std::string::npos) << screen_.Row(24);
  EXPECT_NE(screen_.Row(1).find("line 3976"), std::string::npos) << screen_.Row(1);
}

}  // namespace
}  // namespace tolvan
