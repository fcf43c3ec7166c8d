// Program start-up from machine.cfg: a bad file ends before anything else
// with exit code 2; a line that cannot be set up is reported and left out.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "host/boot.h"
#include "platform/dos.h"
#include "platform/uart.h"

namespace {

namespace fs = std::filesystem;

// Each test starts the program in a child process through EXPECT_EXIT and judges it by its exit
// code and stderr text. Boot writes the given machine.cfg into root_, names it in
// TOLVAN_MACHINE_CFG and calls host::BootProgram, so the changed environment and machine end with
// the child.
class BootDeathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This style runs the test again from its start in a new process, so SetUp and the lines
    // before EXPECT_EXIT are repeated there with a root_ of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    char pattern[] = "/tmp/tolvan-boot-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }
  void Boot(const std::string& cfg) {
    std::ofstream(root_ / "machine.cfg") << cfg;
    setenv("TOLVAN_MACHINE_CFG", (root_ / "machine.cfg").c_str(), 1);
    // Static arrays give argv writable strings that stay valid after Boot returns.
    static char name[] = "qs";
    static char arg[] = "notes.txt";
    char* argv[] = {name, arg, nullptr};
    host::BootProgram(2, argv);
  }
  fs::path root_;
};

TEST_F(BootDeathTest, BadMachineConfigEndsWithTwo) {
  EXPECT_EXIT(Boot("com1 = modem\ncoom2 = none\nline_speedup = x\n"), testing::ExitedWithCode(2),
              "machine.cfg:2: unknown key 'coom2'\n.*machine.cfg:3: line_speedup: bad line_speedup 'x'");
}

TEST_F(BootDeathTest, LineThatCannotBeSetUpIsLeftOut) {
  // Drive 3 is D, set on the line after the failing port, so its presence shows that start-up went
  // on past COM2.
  EXPECT_EXIT(
      {
        Boot("com1 = none\ncom2 = serial:/dev/no-such-tty\ndrive_d = " + root_.string() + "\n");
        const char* cfg = getenv("TOLVAN_MACHINE_CFG");
        const bool ok = pc::ComUart(2) == nullptr && pc::ComUart(1) == nullptr && pc::dos::DriveExists(3) &&
                        cfg != nullptr && fs::path(cfg).is_absolute();
        std::exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "COM2 \\(serial:/dev/no-such-tty\\): .*the port is left out");
}

TEST_F(BootDeathTest, MessagesNeverPassControlCharactersToTheTerminal) {
  EXPECT_EXIT(Boot("bogus\x1b]0;PWNED\x07\n"), testing::ExitedWithCode(2),
              "machine.cfg:1: missing '=' in 'bogus\\\\x1b]0;PWNED\\\\x07'\n");
  EXPECT_EXIT(
      {
        Boot("com1 = none\ncom2 = serial:/dev/no\x1b[2Jtty\n");
        std::exit(0);
      },
      testing::ExitedWithCode(0), "COM2 \\(serial:/dev/no\\\\x1b\\[2Jtty\\): ");
}

TEST_F(BootDeathTest, RecordingThatCannotBeCreatedIsAnErrorOfItsLine) {
  // The name is there, its target's folder is not.
  fs::create_symlink(root_ / "gone" / "tune.wav", root_ / "tune.wav");
  // Here the failure ends the program with 2, where a port that fails is only left out.
  EXPECT_EXIT(Boot("com1 = none\nspeaker = wav:tune.wav\n"), testing::ExitedWithCode(2),
              "machine.cfg:2: speaker: cannot write '.*tune.wav': No such file or directory");
}

}  // namespace
