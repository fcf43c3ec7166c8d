// Replacing a file whole: the new bytes under the old name and mode, and
// on failure the old file with no temporary file left beside it.
#include "host/file_replace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Tries the file helpers on a real file system. SetUp makes a fresh directory for each test and
// TearDown removes it with its contents, so the tests share no files. Entries counts what lies in
// the directory, which is how a leftover temporary file would show.
class FileReplaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tolvan-replace-XXXXXX";
    // mkdtemp writes the final name over the X's, so pattern has to be a writable array and is
    // copied to dir_ only afterwards.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  size_t Entries() { return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {})); }
  fs::path dir_;
};

TEST_F(FileReplaceTest, NewBytesKeepTheNameAndMode) {
  const fs::path file = dir_ / "saledial.dbf";
  std::ofstream(file) << "old";
  // 0640 is neither the 0600 of a mkstemp file nor the 0644 of a common umask, so finding it again
  // shows that the mode was carried over.
  chmod(file.c_str(), 0640);
  std::string error, bytes;
  // The length is given because the literal contains a NUL; without it the string would end after
  // "new".
  ASSERT_TRUE(host::ReplaceFile(file, std::string("new\0bytes", 9), error)) << error;
  ASSERT_TRUE(host::ReadWholeFile(file, bytes, error)) << error;
  EXPECT_EQ(bytes, std::string("new\0bytes", 9));
  struct stat st {};
  stat(file.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(FileReplaceTest, AFailureLeavesTheOldFileAndNoTemporary) {
  // A folder in the file's place cannot be renamed over.
  fs::create_directory(dir_ / "phonebook.txt");
  std::string error;
  EXPECT_FALSE(host::ReplaceFile(dir_ / "phonebook.txt", "lines\n", error));
  EXPECT_EQ(error, (dir_ / "phonebook.txt").string() + ": Is a directory");
  EXPECT_TRUE(fs::is_directory(dir_ / "phonebook.txt"));
  EXPECT_EQ(Entries(), 1u);
  EXPECT_FALSE(host::ReplaceFile(dir_ / "no" / "file", "x", error));
  EXPECT_EQ(error, (dir_ / "no" / "file").string() + ": No such file or directory");
}

TEST_F(FileReplaceTest, NamesAreFoundAsDosFindsThem) {
  std::ofstream(dir_ / "SALEDIAL.DBF") << "";
  EXPECT_EQ(host::FindIgnoringCase(dir_, "saledial.dbf"), dir_ / "SALEDIAL.DBF");
  // With no matching entry the path comes back in the spelling asked for.
  EXPECT_EQ(host::FindIgnoringCase(dir_, "phonebook.txt"), dir_ / "phonebook.txt");
}

}  // namespace
