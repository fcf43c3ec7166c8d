// The file chooser dialog on a drive map of temporary folders.
#include "session/file_chooser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include <unistd.h>

#include "host/headless_frontend.h"
#include "host/scan_codes.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "ui/toolkit.h"

namespace session {
namespace {

namespace fs = std::filesystem;

class FileChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = fs::current_path();  // the dialog's changes of directory are the process's
    root_ = fs::temp_directory_path() /
            ("chooser-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "c" / "SUB" / "EMPTY");
    fs::create_directories(root_ / "d");
    Touch("c/README.TXT", 120);
    Touch("c/NOTES.TXT", 5);
    Touch("c/SETUP.SLS", 2765);
    Touch("c/SUB/INSIDE.DAT", 9);
    Touch("d/ON_D.TXT", 1);
    pc::MachineConfig config;
    // Drives are indexed from A as 0, which makes C 2 and D 3; SetCurrentDrive below counts the
    // same way.
    config.drives['C' - 'A'] = root_ / "c";
    config.drives['D' - 'A'] = root_ / "d";
    pc::ResetMachine(std::move(config), &screen);
    pc::dos::SetCurrentDrive(2);
    ASSERT_EQ(pc::dos::ChDir("\\"), 0);
    ui::ToolkitStartup();
  }
  void TearDown() override {
    // The machine is reset first so that it no longer uses this fixture's screen and folders. The
    // process then leaves the test folder, where the dialog may have taken it, before the folder
    // is deleted.
    pc::ResetMachine();
    fs::current_path(old_cwd_);
    fs::remove_all(root_);
  }
  // The folder must exist already. The temporary stream closes at the end of the statement, so the
  // file has its full size before the dialog lists it.
  void Touch(const std::string& name, size_t size) {
    std::ofstream(root_ / name) << std::string(size, 'x');
  }
  // The current directory comes without drive letter and leading backslash, so both are put in
  // front: the root gives "C:\" and SUB gives "C:\SUB".
  static std::string Cwd() {
    std::string path;
    pc::dos::GetCurrentDir(0, path);
    return std::string(1, static_cast<char>('A' + pc::dos::GetCurrentDrive())) + ":\\" + path;
  }
  // The rows of the Files list (columns 21..32, rows 7..18) that hold text.
  std::string Files() const {
    std::string out;
    for (int row = 7; row <= 18; ++row) {
      std::string t = screen.Text(21, 32, row);
      // On a blank row find_last_not_of returns npos, and adding 1 wraps to 0; the whole text is
      // erased and the row is skipped.
      t.erase(t.find_last_not_of(' ') + 1);
      if (!t.empty()) out += t + ";";
    }
    return out;
  }
  // Reads the neighbouring list in columns 36 to 49, where drives appear after the directories.
  std::string Directories() const {
    std::string out;
    for (int row = 7; row <= 18; ++row) {
      std::string t = screen.Text(36, 49, row);
      t.erase(t.find_last_not_of(' ') + 1);
      if (!t.empty()) out += t + ";";
    }
    return out;
  }

  fs::path root_, old_cwd_;
  host::HeadlessFrontEnd screen;
};

TEST_F(FileChooserTest, LayoutListsAndStatusLines) {
  FileChooser chooser;
  chooser.SetTitle(" Read Text File ");
  // Queued now and run while Run() waits for input, before the Escape queued after it. Checks and
  // keys therefore take effect in the order they are written.
  screen.Then([&] {
    // The 16-character title covers columns 33 to 48, the middle of the 80-column screen.
    EXPECT_EQ(screen.FindColumn(" Read Text File ", 3), 33);
    EXPECT_EQ(screen.Text(21, 25, 4), "Name:");
    EXPECT_EQ(screen.Text(21, 24, 5), "*.* ");
    EXPECT_EQ(screen.Text(21, 26, 6), "Files:");
    EXPECT_EQ(screen.Text(36, 47, 6), "Directories:");
    EXPECT_EQ(screen.Text(53, 60, 5), "   OK   ");
    EXPECT_EQ(screen.Text(53, 60, 8), " Cancel ");
    EXPECT_EQ(screen.Text(53, 60, 11), "  Help  ");
    EXPECT_EQ(Files(), "NOTES.TXT;README.TXT;SETUP.SLS;");
    // Drives: D, and whatever letter the machine gave the test's own folder.
    EXPECT_EQ(Directories().substr(0, 14), "[SUB];[ -D- ];");
    EXPECT_EQ(screen.Text(19, 22, 20), "C:\\ ");
    EXPECT_EQ(screen.Text(19, 62, 21).substr(0, 23), "NOTES.TXT             5");
  });
  screen.Escape();
  // Run returns 4 when the dialog is cancelled and 3 when a path was chosen.
  EXPECT_EQ(chooser.Run(), 4);
  EXPECT_FALSE(screen.Contains("Read Text File"));
}

TEST_F(FileChooserTest, HighlightedFileLineFitsInsideTheFrame) {
  FileChooser chooser;
  screen.Then([&] {
    const std::string line = screen.Text(19, 62, 21);
    // The pattern is exactly 44 characters long, the width of columns 19 to 62: 9 for the name, 13
    // blanks, 1 for the size, then date and time with two blanks after each field. The dots in the
    // date accept any separator.
    EXPECT_TRUE(std::regex_match(line, std::regex("NOTES\\.TXT {13}5  \\d\\d.\\d\\d.\\d{4}  \\d\\d:\\d\\d  ")))
        << "'" << line << "'";
    EXPECT_EQ(screen.Text(63, 63, 21), screen.Text(63, 63, 20));  // the frame
  });
  screen.Escape();
  EXPECT_EQ(chooser.Run(), 4);
}

// A name with wildcards is taken as a filter and not as a choice: leaving the field lists the
// matches, without regard to case, and the dialog stays open.
TEST_F(FileChooserTest, MaskInNameFiltersTheFilesAndStays) {
  FileChooser chooser;
  screen.Type("*.txt");
  screen.Tab();
  screen.Then([&] {
    EXPECT_EQ(Files(), "NOTES.TXT;README.TXT;");
    EXPECT_EQ(screen.Text(21, 26, 5), "*.txt ");
  });
  // Moves from NOTES.TXT to README.TXT, the second match.
  screen.Key(host::scan::kDown, 0);
  screen.Enter();
  EXPECT_EQ(chooser.Run(), 3);
  EXPECT_EQ(chooser.path(), "C:\\README.TXT");
}

// The part before the mask becomes the listed directory and only the mask stays in the Name field.
// The result is a full path, since the start directory is current again once Run returns.
TEST_F(FileChooserTest, DirectoryPathInNameChangesThereAndListsIt) {
  FileChooser chooser;
  screen.Type("SUB\\*.*");
  screen.Tab();
  screen.Then([&] {
    EXPECT_EQ(screen.Text(19, 25, 20), "C:\\SUB ");
    EXPECT_EQ(Files(), "INSIDE.DAT;");
    EXPECT_EQ(Directories().substr(0, 21), "[..];[EMPTY];[ -D- ];");
    EXPECT_EQ(screen.Text(21, 24, 5), "*.* ");
  });
  screen.Enter();
  EXPECT_EQ(chooser.Run(), 3);
  EXPECT_EQ(chooser.path(), "C:\\SUB\\INSIDE.DAT");
  EXPECT_EQ(Cwd(), "C:\\");
}

// Without wildcards, Enter accepts the name at once. SUB\new.txt does not exist, so the caller can
// get a path to a file that is not there, relative to the current directory.
TEST_F(FileChooserTest, PlainNameIsReturnedAsTyped) {
  FileChooser chooser;
  screen.Type("SUB\\new.txt");
  screen.Enter();
  EXPECT_EQ(chooser.Run(), 3);
  EXPECT_EQ(chooser.path(), "SUB\\new.txt");
  EXPECT_EQ(Cwd(), "C:\\");
}

TEST_F(FileChooserTest, ChoosingInAnotherDirectoryRestoresTheStartDirectory) {
  ASSERT_EQ(pc::dos::ChDir("SUB"), 0);
  FileChooser chooser;
  screen.Tab();
  // The first Tab goes from Name to Files, the second to Directories.
  screen.Tab();                                   // Directories: [..]
  screen.Enter();                                 // up to C:\ ...
  screen.Then([&] { EXPECT_EQ(screen.Text(19, 22, 20), "C:\\ "); });
  screen.DoubleClick(40, 8);                      // ... the drive entry by mouse
  screen.Then([&] { EXPECT_EQ(Files(), "ON_D.TXT;"); });
  screen.ShiftTab();
  screen.Enter();
  EXPECT_EQ(chooser.Run(), 3);
  EXPECT_EQ(chooser.path(), "D:\\ON_D.TXT");
  // Both the drive and the directory are back, although the file was picked on D.
  EXPECT_EQ(Cwd(), "C:\\SUB");
}

TEST_F(FileChooserTest, EmptyDirectoryShowsNoFilesWhichCannotBeChosen) {
  ASSERT_EQ(pc::dos::ChDir("SUB\\EMPTY"), 0);
  FileChooser chooser;
  screen.Then([&] {
    // The words are a line in the list itself, not a file; the status row below stays blank for
    // it.
    EXPECT_EQ(Files(), "No Files;");
    EXPECT_EQ(screen.Text(19, 62, 21), std::string(44, ' '));
  });
  screen.Tab();
  screen.Enter();                                 // Enter on "No Files": nothing
  screen.Alt('O');                                // OK with no file: the form runs again
  screen.Then([&] { EXPECT_TRUE(screen.Contains("No Files")); });
  screen.Function(1);                             // the help box
  screen.Then([&] {
    EXPECT_TRUE(screen.Contains("File Load Help"));
    EXPECT_TRUE(screen.Contains("To change directories, TAB to the Directories"));
  });
  screen.Enter();
  screen.Then([&] { EXPECT_FALSE(screen.Contains("File Load Help")); });
  screen.Escape();
  EXPECT_EQ(chooser.Run(), 4);
  EXPECT_EQ(Cwd(), "C:\\SUB\\EMPTY");
}

TEST_F(FileChooserTest, AMistypedDirectoryLeavesTheDialogAsItWas) {
  FileChooser chooser;
  screen.Type("NOWHERE\\*.TXT");
  screen.Tab();
  screen.Then([&] {
    EXPECT_EQ(screen.Text(19, 22, 20), "C:\\ ");
    EXPECT_EQ(Files(), "NOTES.TXT;README.TXT;");
  });
  screen.Escape();
  EXPECT_EQ(chooser.Run(), 4);
}

}  // namespace
}  // namespace session
