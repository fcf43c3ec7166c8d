// ZModem over an ssh: line: lrzsz's sz and rz at a shell that OpenSSH's sshd
// runs on 127.0.0.1, a file holding every byte value both ways, byte for byte.
#include <gtest/gtest.h>

#include "host/line_backends.h"
#include "host/tests/login_server.h"
#include "platform/cpu.h"
#include "platform/machine.h"
#include "serial/com_driver.h"
#include "transfer/tests/zmodem_line_fixture.h"
#include "transfer/zmodem.h"
#include "ui/toolkit.h"

namespace tolvan::ztest {
namespace {

class ZmodemSshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveLrzsz()) GTEST_SKIP() << "lrzsz (sz, rz) is not installed";
    server_ = std::make_unique<host::testing::LoginServer>("sshd", "key");
    if (!server_->skip.empty()) GTEST_SKIP() << server_->skip;
    // The server is known already: the call goes straight to the shell.
    const std::string host_key = ReadFile(server_->dir / "hostkey.pub");
    WriteFile(server_->known_hosts(), "[127.0.0.1]:" + std::to_string(server_->port) + " " + host_key);
    local_ = server_->dir / "local";
    fs::create_directories(local_);
    old_cwd_ = fs::current_path();
    fs::current_path(local_);
    pc::MachineConfig config;
    std::string error;
    config.com[0] = host::MakeLineBackend({"ssh", "bbsuser@" + server_->address()}, {}, error);
    ASSERT_TRUE(config.com[0]) << error;
    config.line_speedup = 1000;
    config.drives[2] = local_;
    pc::ResetMachine(std::move(config));
    ui::ToolkitStartup();
    serial::ComInit(1024, 1024, 0, 0, 0);
    ASSERT_TRUE(serial::ComOpen(1, 115000, 'N', 8, 1));
    ASSERT_TRUE(WaitFor("bbs$ ")) << seen_;
  }
  void TearDown() override {
    if (old_cwd_.empty()) return;
    serial::ComRemove(true);
    serial::ComClose();
    pc::ResetMachine();
    fs::current_path(old_cwd_);
    if (HasFailure()) std::cerr << "server log:\n" << server_->Log();
  }
  // Reads the line until text has come.
  bool WaitFor(const std::string& text, int seconds = 20) {
    const uint64_t until = pc::MonotonicMicros() + uint64_t(seconds) * 1'000'000;
    while (pc::MonotonicMicros() < until) {
      uint8_t b = 0;
      if (serial::ComGetByte(b)) {
        seen_ += static_cast<char>(b);
        if (seen_.size() >= text.size() && seen_.compare(seen_.size() - text.size(), text.size(), text) == 0) return true;
      } else {
        pc::Delay(1);
      }
    }
    return false;
  }
  fs::path remote() const { return server_->dir / "home"; }

  std::unique_ptr<host::testing::LoginServer> server_;
  fs::path local_, old_cwd_;
  std::string seen_;
};

TEST_F(ZmodemSshTest, DownloadFromSzAndUploadToRz) {
  const std::string down = AllByteValues(64) + RandomBytes(50'000, 7);
  WriteFile(remote() / "all.bin", down);
  serial::ComPutString("sz -b all.bin\r");
  // The download starts on sz's ZRQINIT, as the terminal's automatic one does.
  ASSERT_TRUE(WaitFor("**\x18" "B00"));
  EXPECT_TRUE(ZmodemReceive("", 1, 115000, false));
  EXPECT_EQ(LastZmodemStats().retries, 0u);
  EXPECT_EQ(ReadFile(local_ / "ALL.BIN"), down);
  // The shell again, once sz has ended: what is typed before that is lost
  // with sz, so the mark is asked for until it comes.
  bool shell = false;
  for (int i = 0; i < 4 && !shell; ++i) {
    serial::ComPutString("echo sz-do\"\"ne\r");
    shell = WaitFor("sz-done\r\n", 5);
  }
  ASSERT_TRUE(shell) << seen_;

  const std::string up = RandomBytes(60'000, 8) + AllByteValues(64);
  WriteFile(local_ / "UP.BIN", up);
  serial::ComPutString("rz -b\r");
  ASSERT_TRUE(WaitFor("**\x18" "B01"));  // rz's ZRINIT: it is ready
  EXPECT_TRUE(ZmodemSend("C:\\UP.BIN", true, 1, 115000));
  EXPECT_EQ(LastZmodemStats().retries, 0u);
  // rz has the whole file once the session is over; its name is lowered.
  const uint64_t until = pc::MonotonicMicros() + 10'000'000;
  while (ReadFile(remote() / "up.bin").size() < up.size() && pc::MonotonicMicros() < until) pc::Delay(20);
  EXPECT_EQ(ReadFile(remote() / "up.bin"), up);
}

}  // namespace
}  // namespace tolvan::ztest
