#include <cstdio>
#include <memory>
#include <vector>

#include "dialer/dial_entry.h"
#include "dialer/directory_list.h"
#include "dialer/tests/dialer_fixture.h"
#include "platform/runtime.h"
#include "ui/saved_screen.h"

namespace dialer::testing {
namespace {

using DirectoryFileTest = DialerTest;

TEST_F(DirectoryFileTest, DefaultDirectoryIsOneRecordLaidOutByteForByte) {
  CreateDefaultDirectory();
  const std::string bytes = FileBytes();
  ASSERT_EQ(bytes.size(), kDialEntrySize);
  const DialEntry e = DefaultEntry();
  const std::string name = e.Name.str(), number = e.Number.str();
  std::string expected(kDialEntrySize, '\0');
  expected[0] = static_cast<char>(name.size());
  expected.replace(1, name.size(), name);  // positions after the length stay zero
  expected[31] = static_cast<char>(number.size());
  expected.replace(32, number.size(), number);
  expected.replace(52, 4, std::string("\x80\x25\x00\x00", 4));  // 9600, little-endian
  expected.replace(56, 5, std::string("\x01N\x08\x01\x01", 5));
  EXPECT_EQ(bytes, expected);
  EXPECT_LE(number.size(), 20u);
}

TEST_F(DirectoryFileTest, LoadingPadsTheListButNotTheFile) {
  DialEntry odd = MakeEntry("x", "y");
  odd.Name.length = 0xFF;  // a length byte past the field: only the field is used
  std::memset(odd.Name.text, 'A', sizeof odd.Name.text);
  WriteDirectory({MakeEntry("Short", "555-1234"), odd});
  DirectoryList list;
  EXPECT_EQ(LoadDirectory("SALEDIAL.DBF", list), 2u);
  ASSERT_EQ(list.Count(), 2u);
  const DialEntry first = EntryOfItem(list, 1);
  EXPECT_EQ(first.Name.length, 30);
  EXPECT_EQ(first.Name.str(), "Short" + std::string(25, ' '));
  EXPECT_EQ(first.Number.str(), "555-1234" + std::string(12, ' '));
  EXPECT_EQ(EntryOfItem(list, 2).Name.str(), std::string(30, 'A'));
  EXPECT_EQ(ReadEntry(0).Name.str(), "Short");  // the file keeps its 5 characters
  EXPECT_EQ(FileBytes().size(), 2 * kDialEntrySize);

  WriteDirectory({});
  EXPECT_EQ(LoadDirectory("SALEDIAL.DBF", list), 0u);
  EXPECT_EQ(list.Count(), 0u);

  std::filesystem::remove(kDirectoryFileName);
  EXPECT_EQ(LoadDirectory("SALEDIAL.DBF", list), 0u);
  EXPECT_TRUE(std::filesystem::exists("SALEDIAL.DBF"));  // created empty, under the name given
  EXPECT_EQ(FileBytes("SALEDIAL.DBF").size(), 0u);
}

// A directory larger than the toolkit's memory: the first records are
// loaded, the file's count is known, and the memory left still takes the
// windows of a dialog over the list.
TEST_F(DirectoryFileTest, ALongDirectoryLoadsWhatLeavesRoomForWindows) {
  std::vector<DialEntry> entries;
  for (int i = 0; i < 8000; ++i) entries.push_back(MakeEntry("Board " + std::to_string(i), "555"));
  WriteDirectory(entries);
  DirectoryList list;
  size_t in_file = 0;
  const size_t loaded = LoadDirectory("SALEDIAL.DBF", list, &in_file);
  EXPECT_EQ(in_file, 8000u);
  EXPECT_GT(loaded, 3000u);
  EXPECT_LT(loaded, 8000u);
  EXPECT_EQ(list.Count(), loaded);
  EXPECT_EQ(EntryOfItem(list, loaded).Name.str().substr(0, 10), "Board " + std::to_string(loaded - 1));
  std::vector<std::unique_ptr<ui::SavedScreen>> screens(ui::StringList::kWindowReserve / 4000);
  for (auto& screen : screens) {
    screen = std::make_unique<ui::SavedScreen>();
    screen->Save();  // would end the program with the toolkit's report
  }
}

TEST_F(DirectoryFileTest, ReplaceRewritesOneRecordAndAppendAddsOne) {
  std::filesystem::remove(kDirectoryFileName);
  AppendEntry(MakeEntry("First", "1"));  // creates the file
  for (const DialEntry& e : Numbered(4)) AppendEntry(e);
  const std::string before = FileBytes();
  ASSERT_EQ(before.size(), 5 * kDialEntrySize);

  ReplaceEntry(3, MakeEntry("Changed", "999", 115200, 'S', 7, 2, 3));
  const std::string after = FileBytes();
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(0, 3 * kDialEntrySize), before.substr(0, 3 * kDialEntrySize));
  EXPECT_EQ(after.substr(4 * kDialEntrySize), before.substr(4 * kDialEntrySize));
  const DialEntry e = ReadEntry(3);
  EXPECT_EQ(e.Name.str(), "Changed");
  EXPECT_EQ(e.Baud.get(), 115200);
  EXPECT_EQ(e.Parity.str(), "S");
  EXPECT_EQ(e.DataBits, 7);
  EXPECT_EQ(e.StopBits, 2);
  EXPECT_EQ(e.Clicker, 3);
}

TEST_F(DirectoryFileTest, RecordPastTheEndIsARuntimeError) {
  WriteDirectory(Numbered(2));
  EXPECT_EXIT(ReadEntry(2), ::testing::ExitedWithCode(100), "");
  EXPECT_EXIT(ReplaceEntry(5, MakeEntry("a", "b")), ::testing::ExitedWithCode(100), "");
}

host::HeadlessFrontEnd* g_front_end = nullptr;
// On the way out: what the program wrote for the user's terminal, to stderr.
void ShowHostOutput() { std::fputs(g_front_end->host_output().c_str(), stderr); }

TEST_F(DirectoryFileTest, DirectoryThatCannotBeCreatedEndsWithItsOwnMessage) {
  DirectoryList list;
  g_front_end = &screen_;
  pc::rt::AssignOutput(pc::rt::Output::kDos);  // as the terminal runs
  EXPECT_EXIT(
      {
        pc::AddExitProc(ShowHostOutput);
        LoadDirectory("C:\\NOFOLDER\\SALEDIAL.DBF", list);
      },
      ::testing::ExitedWithCode(1),
      "The file C:\\\\NOFOLDER\\\\SALEDIAL\\.DBF cannot be located\\.\r?\n"
      "Demo aborting\\. Run demo from directory containing file\\.\r?\n");
}

}  // namespace
}  // namespace dialer::testing
