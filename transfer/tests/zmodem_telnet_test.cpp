// ZModem endings over a real telnet line: lrzsz at the prompt of a shell
// behind inetutils' telnetd. After a download from sz and an upload to rz
// the shell gets nothing more: no header sent after the other side had
// finished reaches it as a command.
#include <gtest/gtest.h>

#include "host/line_backends.h"
#include "platform/cpu.h"
#include "platform/machine.h"
#include "serial/com_driver.h"
#include "transfer/tests/telnet_shell.h"
#include "transfer/tests/zmodem_line_fixture.h"
#include "transfer/zmodem.h"
#include "ui/toolkit.h"

namespace tolvan::ztest {
namespace {

class ZmodemOverTelnet : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveLrzsz()) GTEST_SKIP() << "lrzsz (sz, rz) is not installed";
    if (const std::string why = TelnetShell::Missing(); !why.empty()) GTEST_SKIP() << why;
    char pattern[] = "/tmp/tolvan-ztelnet-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    local_ = root_ / "local";
    remote_ = root_ / "remote";
    fs::create_directories(local_);
    fs::create_directories(remote_);
    old_cwd_ = fs::current_path();
    fs::current_path(local_);
    shell_ = std::make_unique<TelnetShell>(root_, remote_);
    ASSERT_TRUE(shell_->Listening()) << ReadFile(root_ / "inetd.log");

    pc::MachineConfig config;
    std::string error;
    config.com[0] = host::MakeLineBackend({"telnet", shell_->Address()}, {}, error);
    ASSERT_TRUE(config.com[0]) << error;
    config.line_speedup = 10;
    config.drives[2] = local_;
    pc::ResetMachine(std::move(config));
    serial::ComResetForTests();
    ui::ToolkitStartup();
    serial::ComInit(1024, 1024, 0, 0, 0);
    ASSERT_TRUE(serial::ComOpen(1, 115000, 'N', 8, 1));
    ASSERT_TRUE(ReadUntil(TelnetShell::kPrompt)) << "no prompt: " << seen_;
  }
  void TearDown() override {
    if (root_.empty()) return;
    serial::ComClose();
    pc::ResetMachine();
    shell_.reset();
    fs::current_path(old_cwd_);
    fs::remove_all(root_);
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

  fs::path root_, local_, remote_, old_cwd_;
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
