// ZModem endings over a real telnet line: lrzsz at the prompt of a shell
// behind inetutils' telnetd. After a download from sz and an upload to rz
// the shell gets nothing more: no header sent after the other side had
// finished reaches it as a command.
#include <gtest/gtest.h>

#include "platform/cpu.h"
#include "serial/com_driver.h"
#include "transfer/tests/telnet_shell.h"
#include "transfer/tests/zmodem_line_fixture.h"
#include "transfer/zmodem.h"

namespace tolvan::ztest {
namespace {

class ZmodemOverTelnet : public ZmodemLineTest {
 protected:
  void SetUp() override {
    ZmodemLineTest::SetUp();
    if (IsSkipped()) return;
    if (const std::string why = TelnetShell::Missing(); !why.empty()) GTEST_SKIP() << why;
    shell_ = std::make_unique<TelnetShell>(root_, remote_);
    ASSERT_TRUE(shell_->Listening()) << ReadFile(root_ / "inetd.log");
    ConnectLine({"telnet", shell_->Address()}, 10);
    ASSERT_TRUE(ReadUntil(TelnetShell::kPrompt)) << "no prompt: " << seen_;
  }
  void TearDown() override {
    ZmodemLineTest::TearDown();
    shell_.reset();
  }

  // Reads the line until text has come (at most 20 s); seen_ keeps it all.
  bool ReadUntil(const std::string& text) {
    const uint64_t until = pc::MonotonicMicros() + 20'000'000;
    while (pc::MonotonicMicros() < until) {
      uint8_t b = 0;
      while (serial::ComGetByte(b)) seen_ += static_cast<char>(b);
      if (seen_.find(text) != std::string::npos) return true;
      pc::Delay(5);
    }
    return false;
  }
  void Type(const std::string& line) { serial::ComPutString(line + "\r"); }

  // What the shell does after the transfer: it answers a command, and has
  // not seen any other.
  void ExpectTheShellGotNothingElse() {
    seen_.clear();
    Type("echo MARK-$((6*7))");
    ASSERT_TRUE(ReadUntil("MARK-42")) << seen_;
    EXPECT_EQ(seen_.find("not found"), std::string::npos) << seen_;
  }

  std::unique_ptr<TelnetShell> shell_;
  std::string seen_;
};

TEST_F(ZmodemOverTelnet, DownloadFromSzEndsWithOneZfin) {
  const std::string data = RandomBytes(40'000, 11);
  WriteFile(remote_ / "data.bin", data);
  Type("sz -b data.bin");
  // The receive starts on sz's request, as the terminal's detector starts it.
  ASSERT_TRUE(ReadUntil("**\x18" "B00")) << seen_;
  EXPECT_TRUE(ZmodemReceive("", 1, 115000, false));
  EXPECT_EQ(ReadFile(local_ / "DATA.BIN"), data);
  ExpectTheShellGotNothingElse();
}

TEST_F(ZmodemOverTelnet, UploadToRzEndsWithOneZfin) {
  const std::string data = RandomBytes(40'000, 12);
  WriteFile(local_ / "UP.BIN", data);
  EXPECT_TRUE(ZmodemSend("C:\\UP.BIN", true, 1, 115000));
  ExpectTheShellGotNothingElse();
  EXPECT_EQ(ReadFile(remote_ / "up.bin"), data);
}

}  // namespace
}  // namespace tolvan::ztest
