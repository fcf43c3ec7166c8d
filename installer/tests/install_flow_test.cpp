// INSTALL's screens and steps, driven by keys through the headless front end.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <fstream>
#include <sys/stat.h>

#include "installer/install_flow.h"
#include "installer/tests/machine_fixture.h"
#include "installer/zip_writer.h"
#include "ui/screen.h"
#include "ui/toolkit.h"

namespace installer {
namespace {

using testing::Bytes;

// Drive B: holds an installation archive; the viewer is a script that
// notes its arguments.
class Install : public testing::MachineTest {
 protected:
  void Configure(pc::MachineConfig& config) override {
    std::filesystem::create_directories(disk_ / "b");
    const std::string doc = "Tolvanix.doc: the user's guide\r\n";
    const Bytes big(30000, 'z');
    testing::WriteWholeFile(disk_ / "b" / "TOLVAN.XXX",
                            WriteZip({{"TOLVAN.EXE", big, 0x21, 0, 1},
                                      {"Tolvanix.doc", Bytes(doc.begin(), doc.end()), 0x21, 0, 0}}));
    config.drives['B' - 'A'] = disk_ / "b";
    const auto viewer = disk_ / "viewer.sh";
    std::ofstream(viewer) << "#!/bin/sh\necho \"$*\" > '" << (disk_ / "viewer-ran").string() << "'\n";
    std::filesystem::permissions(viewer, std::filesystem::perms::owner_all);
    config.programs = {{"QS.EXE", viewer}};
  }
  void SetUp() override {
    MachineTest::SetUp();
    SetMessageSink({});  // the lines go to the screen
  }
  std::string ViewerArguments() {
    std::ifstream in(disk_ / "viewer-ran");
    std::string line;
    std::getline(in, line);
    return line;
  }
};

TEST_F(Install, EscAtTheFormLeavesTheDiskAlone) {
  screen_.Then([&] {
    EXPECT_TRUE(screen_.Contains("Tolvane Ver. 1.0"));
    EXPECT_TRUE(screen_.Contains("Installation Program"));
    EXPECT_TRUE(screen_.Contains("[ Esc to Exit. / F10 to Proceed. ]"));
    EXPECT_EQ(screen_.Text(25, 25, 12), "A");
    EXPECT_EQ(screen_.Text(25, 33, 14), "C:\\TOLVAN");
    EXPECT_EQ(screen_.Row(25), ui::PadText("Floppy Drive That Contains Installation Diskette. (A,B)", 80));
    EXPECT_EQ(screen_.Attr(1, 1), 40);
    EXPECT_EQ(screen_.Attr(6, 4), 30);
  });
  screen_.Escape();
  EXPECT_EQ(RunInstaller(), 0);
  EXPECT_TRUE(std::filesystem::is_empty(C()));
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(screen_.Row(row), std::string(80, ' '));
  EXPECT_EQ(screen_.Attr(40, 12), 7);
}

// The source field takes A and B only, upper-cased; the destination is
// upper-cased. With B the archive on drive B goes into the typed directory,
// which is created; the box shows how to start the program.
TEST_F(Install, FromDriveBIntoANewDirectory) {
  screen_.Type("x");  // refused
  screen_.Type("b");
  screen_.Then([&] { EXPECT_EQ(screen_.Text(25, 25, 12), "B"); });
  screen_.Tab();
  screen_.Then([&] {
    EXPECT_EQ(screen_.Row(25), ui::PadText("Drive and Directory That Will Contain Installed Program", 80));
  });
  screen_.Type("c:\\tolvan");
  screen_.Function(10);
  screen_.Then([&] {
    const int row = screen_.FindRow("CD C:\\TOLVAN");
    ASSERT_NE(row, 0) << screen_.Dump();
    const int column = screen_.FindColumn("CD C:\\TOLVAN", row);
    EXPECT_EQ(screen_.Text(column, column + 2, row - 1), "C: ");
    EXPECT_EQ(screen_.Text(column, column + 6, row + 1), "TOLVAN ");
    EXPECT_TRUE(screen_.Contains(" Installation Compete "));
    EXPECT_TRUE(screen_.Contains("The Installation is now completed."));
    EXPECT_TRUE(screen_.Contains("To start the program type:"));
    EXPECT_TRUE(screen_.Contains("Read Documentation"));
    EXPECT_TRUE(screen_.Contains("Exit to Dos"));
    // The extraction lines, white on blue in the text area (6,10)-(74,21).
    const int line = screen_.FindRow("UnShrinkin");
    ASSERT_NE(line, 0);
    EXPECT_EQ(screen_.FindColumn("UnShrinkin", line), 6);
    EXPECT_EQ(screen_.Attr(6, line), 31);
  });
  screen_.Type("e");
  EXPECT_EQ(RunInstaller(), 0);
  EXPECT_TRUE(ReadDos("C:\\TOLVAN\\TOLVAN.EXE") == Bytes(30000, 'z'));
  EXPECT_TRUE(ExistsDos("C:\\TOLVAN\\Tolvanix.doc"));
  std::string cwd;
  pc::dos::GetCurrentDir(0, cwd);
  EXPECT_EQ(cwd, "TOLVAN");
}

TEST_F(Install, ReadDocumentationRunsTheViewerAndComesBack) {
  screen_.Tab();
  screen_.Type("C:\\");  // the root: used as it is
  screen_.Enter();     // on to the source field again
  screen_.Type("B");
  screen_.Function(10);
  screen_.Type("r");
  screen_.Then([&] {
    EXPECT_TRUE(screen_.Contains(" Installation Compete "));
    EXPECT_EQ(screen_.suspends(), 1);
    EXPECT_EQ(screen_.resumes(), 1);
  });
  screen_.Type("E");
  EXPECT_EQ(RunInstaller(), 0);
  const std::string arguments = ViewerArguments();
  EXPECT_EQ(arguments.substr(arguments.size() - std::strlen("Tolvanix.doc")), "Tolvanix.doc");
  EXPECT_TRUE(ExistsDos("C:\\TOLVAN.EXE"));
}

// An installation that did not complete says so in its box, with the
// number of members that failed and why, keeps those lines on the host
// terminal after the screen is cleared, and ends with exit code 1.
struct IncompleteCase {
  const char* what;
  std::function<void(Bytes& zip)> damage;  // nullptr: no archive at all
  std::vector<std::string> shown;
};
void PrintTo(const IncompleteCase& c, std::ostream* out) { *out << c.what; }

class IncompleteInstall : public Install, public ::testing::WithParamInterface<IncompleteCase> {};

// The archive: DATA.BIN (3000 bytes) and TEXT.DOC (100), both stored.
constexpr size_t kSecondMember = 30 + 8 + 3000;  // TEXT.DOC's local header

TEST_P(IncompleteInstall, BoxSaysWhatFailed) {
  const IncompleteCase& c = GetParam();
  const auto archive = disk_ / "b" / "TOLVAN.XXX";
  std::filesystem::remove(archive);
  if (c.damage) {
    Bytes zip = WriteZip({{"DATA.BIN", Bytes(3000, 'd'), 0x21, 0, 0},
                          {"TEXT.DOC", Bytes(100, 't'), 0x21, 0, 0}});
    c.damage(zip);
    testing::WriteWholeFile(archive, zip);
  }
  screen_.Type("b");
  screen_.Function(10);
  screen_.Then([&] {
    EXPECT_TRUE(screen_.Contains(" Installation Incomplete ")) << screen_.Dump();
    EXPECT_TRUE(screen_.Contains("The Installation did not complete."));
    EXPECT_FALSE(screen_.Contains("The Installation is now completed."));
    for (const std::string& line : c.shown) EXPECT_TRUE(screen_.Contains(line)) << line << screen_.Dump();
    EXPECT_TRUE(screen_.Contains("Exit to Dos"));
  });
  screen_.Type("e");
  EXPECT_EQ(RunInstaller(), 1);
  const std::string host = screen_.host_output();
  EXPECT_EQ(host.rfind("The Installation did not complete.\r\n", 0), 0u) << host;
  for (const std::string& line : c.shown) EXPECT_NE(host.find(line + "\r\n"), std::string::npos) << host;
}

INSTANTIATE_TEST_SUITE_P(
    Damage, IncompleteInstall,
    ::testing::Values(
        IncompleteCase{"missing", nullptr,
                       {"The archive B:TOLVAN.XXX cannot be opened.", "No member was installed."}},
        IncompleteCase{"empty", [](Bytes& z) { z.clear(); },
                       {"The archive B:TOLVAN.XXX is empty.", "No member was installed."}},
        IncompleteCase{"random bytes",
                       [](Bytes& z) {
                         for (size_t i = 0; i < z.size(); ++i) z[i] = static_cast<uint8_t>(i * 7 + 3);
                       },
                       {"The archive B:TOLVAN.XXX is damaged: members may be missing.",
                        "No member was installed."}},
        IncompleteCase{"cut inside the first member", [](Bytes& z) { z.resize(2000); },
                       {"The archive B:TOLVAN.XXX ends early: members may be missing.",
                        "1 of 1 member failed:", "DATA.BIN: the archive ends inside it"}},
        IncompleteCase{"a CRC that does not match", [](Bytes& z) { z[14] ^= 1; },
                       {"1 of 2 members failed:", "DATA.BIN: fails the CRC check"}},
        IncompleteCase{"method 8", [](Bytes& z) { z[kSecondMember + 8] = 8; },
                       {"1 of 2 members failed:", "TEXT.DOC: unknown compression method 8"}},
        IncompleteCase{"method 99, then a size past the end of the file",
                       [](Bytes& z) {
                         z[8] = 99;
                         z[kSecondMember + 18 + 2] = 0x10;
                       },
                       {"The archive B:TOLVAN.XXX ends early: members may be missing.", "2 of 2 members failed:",
                        "DATA.BIN: unknown compression method 99",
                        "TEXT.DOC: the archive ends inside it"}}),
    [](const ::testing::TestParamInfo<IncompleteCase>& param_info) {
      std::string name;
      for (const char* p = param_info.param.what; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      return name;
    });

// One directory level is created: a missing parent ends the program with
// the runtime's I/O error report (path not found).
TEST_F(Install, MissingParentIsARuntimeError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        screen_.Tab();
        screen_.Type("C:\\NEW\\SUB");
        screen_.Function(10);
        RunInstaller();
      },
      ::testing::ExitedWithCode(3), "");
  EXPECT_FALSE(std::filesystem::exists(C() / "NEW"));
}

// An output file that cannot be created stops the installation (the
// program then ends with exit code 1); its two lines go to the host
// terminal, to be read after the screen is gone.
TEST_F(Install, OutputThatCannotBeCreatedStopsWithItsLines) {
  std::filesystem::create_directories(C() / "TOLVAN" / "TOLVAN.EXE");
  ui::ToolkitStartup();
  EXPECT_EQ(InstallFiles({true, "B", "C:\\TOLVAN"}).end, ExtractEnd::kCannotCreate);
  EXPECT_EQ(screen_.host_output(),
            " DOS error [access denied] on file [TOLVAN.EXE] \r\n"
            "Can't create output: TOLVAN.EXE\r\n")
      << screen_.Dump();
}

// An installed package: the programs carry their DOS names (QS.EXE) in the
// installed folder, and the table of known programs points at a folder
// without them. The viewer is still found, in the current directory, and
// gets its file as a DOS name.
class InstalledPackage : public Install {
 protected:
  void Configure(pc::MachineConfig& config) override {
    Install::Configure(config);
    std::filesystem::create_directories(disk_ / "nowhere");
    config.program_dir = disk_ / "nowhere";
    config.programs = pc::dos::DefaultPrograms(config.program_dir);
  }
};

TEST_F(InstalledPackage, ViewerFoundUnderItsDosName) {
  std::filesystem::create_directories(C() / "TOLVAN");
  std::filesystem::copy_file(disk_ / "viewer.sh", C() / "TOLVAN" / "QS.EXE");
  ASSERT_EQ(pc::dos::ChDir("C:\\TOLVAN"), 0);
  EXPECT_EQ(pc::dos::Exec("QS.exe", "Tolvanix.doc"), 0);
  EXPECT_EQ(ViewerArguments(), "Tolvanix.doc");
  pc::dos::Command help;
  help.text = "QS.EXE mainmenu.hlp";
  EXPECT_EQ(pc::dos::RunCommand(help), 0);
  EXPECT_EQ(ViewerArguments(), "mainmenu.hlp");
  help.text = "QSCROLL.EXE SCRBUFF.SCR";
  EXPECT_EQ(pc::dos::RunCommand(help), 0);
  EXPECT_EQ(ViewerArguments(), "SCRBUFF.SCR");
}

TEST(InstallNames, ArchiveNameIsOnTheSourceDrive) {
  EXPECT_EQ(ArchiveName("B"), "B:TOLVAN.XXX");
}

}  // namespace
}  // namespace installer
