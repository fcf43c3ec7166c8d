// The runtime's error report: the line, its stable address, the exit code,
// and the exit chain having run before the line is written.
#include <regex>

#include "platform/tests/dos_test_support.h"

namespace {

namespace rt = pc::rt;

TEST(RuntimeError, TextNamesCodeAndStableAddress) {
  auto address = [](const std::string& text) { return text.substr(text.find(" at ")); };
  const auto here = std::source_location::current();
  const std::string a = rt::RunErrorText(2, here);
  EXPECT_TRUE(std::regex_match(a, std::regex("Runtime error 2 at [0-9A-F]{4}:[0-9A-F]{4}\\."))) << a;
  EXPECT_EQ(rt::RunErrorText(2, here), a);
  EXPECT_EQ(address(rt::RunErrorText(101, here)), address(a));
  const auto there = std::source_location::current();
  EXPECT_NE(address(rt::RunErrorText(2, there)), address(a));
}

void MarkChain() {
  const char text[] = "exit chain\n";
  if (write(1, text, sizeof text - 1) < 0) _exit(99);
}

// The report goes to standard output; the test sends that to stderr, where
// the death test can see it, and expects the chain's line first.
TEST(RuntimeErrorDeathTest, ReportsAfterTheExitChainAndExitsWithTheCode) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        dostest::BootMachine({});
        pc::AddExitProc(MarkChain);
        fflush(stdout);
        dup2(2, 1);
        rt::Check(0);
        rt::Check(100);
      },
      testing::ExitedWithCode(100), "exit chain\nRuntime error 100 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n");
  EXPECT_EXIT(
      {
        dostest::BootMachine({});
        fflush(stdout);
        dup2(2, 1);
        rt::HeapError();
      },
      testing::ExitedWithCode(203), "Runtime error 203 at ");
}

// A failure on a known file: the same report, then a line naming the file.
TEST(RuntimeErrorDeathTest, FileErrorNamesTheFileOnTheNextLine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        dostest::BootMachine({});
        fflush(stdout);
        dup2(2, 1);
        rt::CheckFile(0, "setup.sls");
        rt::CheckFile(100, "setup.sls");
      },
      testing::ExitedWithCode(100),
      "Runtime error 100 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n"
      "File setup\\.sls: read past its end \\(empty or too short\\)\\.\n");
  EXPECT_EQ(rt::FileErrorText(5, "EXTPROTS.SLS"), "File EXTPROTS.SLS: access denied.");
  EXPECT_EQ(rt::FileErrorText(152, "x.dat"), "File x.dat.");
}

TEST(RuntimeArgs, ParamStrGivesDosPathsForHostFiles) {
  char pattern[] = "/tmp/tolvan-args-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path root = std::filesystem::canonical(pattern);
  dostest::WriteHostFile(root / "Notes.txt", "n");
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(root);
  pc::MachineConfig config;
  config.drives[2] = root;
  dostest::BootMachine(std::move(config));
  std::string arg0 = "/usr/bin/qs", arg1 = "Notes.txt", arg2 = "-x", arg3 = "caf\xC3\xA9";
  char* argv[] = {arg0.data(), arg1.data(), arg2.data(), arg3.data()};
  rt::SetProgramArgs(4, argv);
  EXPECT_EQ(rt::ParamCount(), 3);
  EXPECT_EQ(rt::ParamStr(0), "/usr/bin/qs");
  EXPECT_EQ(rt::ParamStr(1), "C:\\NOTES.TXT");
  EXPECT_EQ(rt::ParamStr(2), "-x");
  EXPECT_EQ(rt::ParamStr(3), "caf\x82");
  EXPECT_EQ(rt::ParamStr(4), "");
  std::filesystem::current_path(old);
  std::filesystem::remove_all(root);
}

}  // namespace
