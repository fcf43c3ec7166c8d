// The protocol menus: items from "extprots.sls", the choice of an XModem
// variant or an external protocol, and the missing file.
#include "transfer/protocol_menu.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "host/scan_codes.h"
#include "platform/pic.h"
#include "platform/runtime.h"
#include "transfer/tests/xmodem_peers.h"
#include "transfer/xmodem.h"
#include "ui/screen.h"

namespace tolvan {
namespace {

struct Entry {
  const char* name;
  const char* download;
  const char* upload;
  const char* hot;
  const char* download_names;
  const char* upload_names;
};

ExtProtocolTable Table(std::initializer_list<std::pair<int, Entry>> entries) {
  ExtProtocolTable t{};
  for (const auto& [k, e] : entries) {
    t.Names[k].set(e.name);
    t.DownloadBatch[k].set(e.download);
    t.UploadBatch[k].set(e.upload);
    t.HotChar[k].set(e.hot);
    t.DownloadNames[k].set(e.download_names);
    t.UploadNames[k].set(e.upload_names);
  }
  return t;
}

void WriteTable(const std::filesystem::path& dir, const ExtProtocolTable& t) {
  testing::WriteFile(dir / "extprots.sls", std::string(reinterpret_cast<const char*>(&t), sizeof t));
}

TEST(ProtocolMenuItems, BuiltInsThenNamedEntriesWithHotLetters) {
  const ExtProtocolTable t = Table({
      {0, {"Ymodem Batch", "RB", "SB", "B", "N", "Y"}},
      {2, {"zed protocol", "RZ", "SZ", "Z", "N", "N"}},  // 'Z' only as 'z'
      {4, {"Kermit 1", "K", "K", "1", "N", "N"}},         // not a letter: key 64
      {5, {"No Hot", "N", "N", "", "N", "N"}},
  });
  const std::vector<ProtocolMenuItem> items = ProtocolMenuItems(t);
  struct Want {
    const char* text;
    int id, key, entry;
  } want[] = {
      {"XModem-~1~k                ", 1, 33, -1}, {"XModem/~C~RC               ", 2, 67, -1},
      {"~X~Modem Checksum          ", 3, 88, -1}, {"~Z~Modem                   ", 4, 90, -1},
      {"Ymodem ~B~atch ", 5, 66, 0},              {"~z~ed protocol ", 6, 90, 2},
      {"Kermit ~1~ ", 7, 64, 4},                  {"No Hot ", 8, 64, 5},
  };
  ASSERT_EQ(items.size(), std::size(want));
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].text, want[i].text);
    EXPECT_EQ(items[i].id, want[i].id);
    EXPECT_EQ(items[i].key, want[i].key);
    EXPECT_EQ(items[i].entry, want[i].entry);
  }
}

class ProtocolMenuTest : public testing::MachineFixture {
 protected:
  void SetUp() override {
    MachineFixture::SetUp();
    screen_.OnStallDo(nullptr);  // a script that runs out fails the test
  }
  // A batch in the current folder that notes its arguments, its folder and
  // its line, and says hello down the line.
  void WriteBatch(const std::string& name) {
    testing::WriteFile(dir_ / name,
                       "#!/bin/sh\n"
                       "printf '%s|' \"$@\" > ran.txt\n"
                       "printf '%s' \"$TOLVAN_LINE\" > line.txt\n"
                       "printf hello\n");
    chmod((dir_ / name).c_str(), 0755);
  }
  ProtocolContext Context() {
    ProtocolContext c;
    c.choose_file = [this](char kind, std::string& path) {
      kinds_ += kind;
      std::string here;
      pc::dos::GetCurrentDir(0, here);
      folders_.push_back(here);
      path = next_path_;
      return !next_path_.empty();
    };
    return c;
  }
  std::string kinds_, next_path_;
  std::vector<std::string> folders_;
};

TEST_F(ProtocolMenuTest, ChoosingTheSecondExternalItemRunsItsEntry) {
  WriteTable(dir_, Table({
                       {0, {"First", "ONE.BAT", "ONE.BAT", "F", "N", "N"}},
                       {2, {"Third Way", "THREE.BAT", "THREE", "W", "Y", "N"}},
                   }));
  WriteBatch("three.bat");
  std::filesystem::create_directory(dir_ / "DL");
  Settings().main.DownloadDir = "C:\\DL";
  next_path_ = "NEW FILE.BIN";  // typed in the chooser: relative to the download folder
  screen_.Then([&] {
    EXPECT_TRUE(screen_.Contains(" Download Protocol "));
    EXPECT_TRUE(screen_.Contains("First"));
    EXPECT_TRUE(screen_.Contains("Third Way"));
  });
  screen_.Type("w");
  ChooseProtocol(1, Context());
  EXPECT_EQ(kinds_, "D");
  ASSERT_EQ(folders_.size(), 1u);
  EXPECT_EQ(folders_[0], "DL");
  std::string here;
  pc::dos::GetCurrentDir(0, here);
  EXPECT_EQ(here, "");  // back where it was
  // The path is one argument, a host path; the line is the batch's; a
  // download runs in the download folder.
  EXPECT_EQ(testing::ReadFile(dir_ / "DL" / "ran.txt"), (dir_ / "DL" / "NEW FILE.BIN").string() + "|");
  EXPECT_FALSE(testing::ReadFile(dir_ / "DL" / "line.txt").empty());
  EXPECT_NE(line_->Sent().find("hello"), std::string::npos);

  // Upload with "N": no chooser, the batch without arguments (found as
  // THREE.BAT for the name THREE), in the current folder.
  screen_.Type("w");
  ChooseProtocol(2, Context());
  EXPECT_EQ(kinds_, "D");
  EXPECT_EQ(testing::ReadFile(dir_ / "ran.txt"), "|");
  EXPECT_FALSE(screen_.Contains("Upload Protocol"));  // the menu is gone
}

TEST_F(ProtocolMenuTest, XmodemItemAsksForAFileAndReceives) {
  WriteTable(dir_, ExtProtocolTable{});
  const std::string data = testing::TestData(2000);
  testing::RemoteSender remote(*line_, data, 1024, true);
  next_path_ = "GOT.BIN";
  screen_.Type("1");
  ChooseProtocol(1, Context());
  EXPECT_EQ(kinds_, "D");
  EXPECT_EQ(remote.heard.substr(0, 1), "C");
  std::string want = data;
  want.resize(2048, '\x1A');
  EXPECT_EQ(testing::ReadFile(dir_ / "GOT.BIN"), want);

  // Esc in the menu, or no file chosen: nothing runs.
  screen_.Escape();
  ChooseProtocol(2, Context());
  next_path_.clear();
  screen_.Type("c");
  ChooseProtocol(2, Context());
  EXPECT_EQ(kinds_, "DU");
}

// No file yet, an empty or a short one: the menu offers the built-in
// protocols alone, its help row says why, and the program goes on.
TEST_F(ProtocolMenuTest, MissingEmptyOrShortFileGivesTheBuiltInProtocolsAndANote) {
  const struct {
    const char* name;
    bool exists;
    size_t size;
  } cases[] = {{"missing", false, 0}, {"empty", true, 0}, {"short", true, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir_ / "extprots.sls");
    if (c.exists) testing::WriteFile(dir_ / "extprots.sls", std::string(c.size, 'x'));
    screen_.Then([&] {
      EXPECT_TRUE(screen_.Contains(" Download Protocol ")) << c.name;
      const int zmodem_row = screen_.FindRow("ZModem");
      ASSERT_NE(zmodem_row, 0) << screen_.Dump();
      const std::string below = screen_.Text(1, 80, zmodem_row + 1);  // the frame: no fifth item
      EXPECT_TRUE(std::none_of(below.begin(), below.end(), [](char ch) { return std::isalpha(static_cast<unsigned char>(ch)); }))
          << c.name << ": " << below;
      EXPECT_EQ(screen_.Row(25), ui::PadText(kNoExtProtocolsNote, 80));
    });
    screen_.Escape();
    ChooseProtocol(1, Context());
    EXPECT_EQ(kinds_, "") << c.name;
    EXPECT_EQ(std::filesystem::exists(dir_ / "extprots.sls"), c.exists);
  }
}

// A whole table gives no note: the help row keeps what was there.
TEST_F(ProtocolMenuTest, AWholeTableGivesNoNote) {
  WriteTable(dir_, ExtProtocolTable{});
  screen_.Then([&] {
    EXPECT_TRUE(screen_.Contains(" Download Protocol "));
    EXPECT_FALSE(screen_.Contains("No external protocols"));
  });
  screen_.Escape();
  ChooseProtocol(1, Context());
}

// Any other failure to read the file ends the program with the runtime's
// I/O error report (here access denied: a named pipe of that name), and
// the serial port is handed back on the way out.
void CheckPortReleased() {
  std::fprintf(stderr, "IRQ4 %s\n", pc::pic::Mask() & 0x10 ? "masked" : "unmasked");
}

TEST_F(ProtocolMenuTest, AnUnreadableFileEndsWithTheIoErrorReport) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ASSERT_EQ(mkfifo((dir_ / "extprots.sls").c_str(), 0600), 0);
  EXPECT_EXIT(
      {
        // The exit chain runs the last added first: the check goes on before
        // the port is opened again, so that it runs after the driver's.
        serial::ComClose();
        pc::AddExitProc(CheckPortReleased);
        serial::ComInit(1024, 1024, 0, 0, 0);
        serial::ComOpen(1, 9600, 'N', 8, 1);
        ChooseProtocol(1, Context());
      },
      ::testing::ExitedWithCode(5), "IRQ4 masked");
}

}  // namespace
}  // namespace tolvan
