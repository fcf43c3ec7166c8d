// Where the programs look for the shipped files in each layout they may be
// started from: the build tree, a folder the installer made, an installed
// prefix (moved or not), and a folder with nothing of the package's.
#include "host/shipped_folders.h"

#include <stdlib.h>

#include <fstream>

#include <gtest/gtest.h>

#include "host/machine_config.h"

namespace {

namespace fs = std::filesystem;

class ShippedFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tolvan-shipped-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = fs::canonical(pattern);
  }
  void TearDown() override { fs::remove_all(root_); }
  void Touch(const fs::path& relative) {
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative) << "x";
  }
  fs::path root_;
};

TEST_F(ShippedFoldersTest, FindsTheFolderHoldingTheShippedFiles) {
  struct Layout {
    const char* name;
    std::vector<const char*> files;  // relative to the test root
    const char* program_dir;
    const char* data_dir;                 // the compiled-in PREFIX/share/tolvan
    std::vector<const char*> folders;     // searched, in order
    const char* shipped;                  // the folder that drive A: shows
  };
  const Layout layouts[] = {
      {"build tree", {"build/bin/modems.scm", "build/bin/tolvan"}, "build/bin", "usr/share/tolvan",
       {"build/bin"}, "build/bin"},
      {"build tree beside an installed copy",
       {"build/bin/MODEMS.SCM", "usr/share/tolvan/modems.scm"}, "build/bin", "usr/share/tolvan",
       {"build/bin", "usr/share/tolvan"}, "build/bin"},
      {"installed", {"usr/bin/tolvan", "usr/share/tolvan/total.hlp"}, "usr/bin", "usr/share/tolvan",
       {"usr/bin", "usr/share/tolvan"}, "usr/share/tolvan"},
      {"installed, then moved", {"opt/t/bin/qs", "opt/t/share/tolvan/TOLVAN.XXX"}, "opt/t/bin",
       "usr/share/tolvan", {"opt/t/bin", "opt/t/share/tolvan"}, "opt/t/share/tolvan"},
      {"installed beside another installed copy",
       {"opt/t/bin/tolvan", "opt/t/share/tolvan/modems.scm", "usr/share/tolvan/modems.scm"}, "opt/t/bin",
       "usr/share/tolvan",
       {"opt/t/bin", "opt/t/share/tolvan", "usr/share/tolvan"}, "opt/t/share/tolvan"},
      {"copied away from an installed prefix", {"away/tolvan", "usr/share/tolvan/modems.scm"}, "away",
       "usr/share/tolvan", {"away", "usr/share/tolvan"}, "usr/share/tolvan"},
      {"nothing of the package's", {"lonely/tolvan", "lonely/notes.txt"}, "lonely", "usr/share/tolvan",
       {"lonely"}, "lonely"},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    fs::remove_all(root_);
    fs::create_directories(root_);
    for (const char* f : layout.files) Touch(f);
    const fs::path program_dir = root_ / layout.program_dir;
    const std::vector<fs::path> folders = host::ShippedFolders(program_dir, root_ / layout.data_dir);
    std::vector<fs::path> expected;
    for (const char* f : layout.folders) expected.push_back(root_ / f);
    EXPECT_EQ(folders, expected);
    EXPECT_EQ(host::ShippedFilesFolder(folders, program_dir), root_ / layout.shipped);

    // Drive A: shows that folder unless machine.cfg names another.
    std::vector<host::ConfigError> errors;
    const host::MachineFile file = host::ParseMachineConfig("", root_ / "machine.cfg", errors);
    const pc::MachineConfig machine = host::MachineFromFile(file, program_dir, folders);
    EXPECT_EQ(machine.drives[0], root_ / layout.shipped);
    EXPECT_EQ(machine.shipped_dirs, expected);
    EXPECT_EQ(machine.program_dir, program_dir);
  }
}

}  // namespace
