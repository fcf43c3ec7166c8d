// The " External Protocols " form and the 348-byte record it writes.
#include "transfer/ext_protocols.h"

#include "host/scan_codes.h"
#include "transfer/tests/xmodem_test_support.h"
#include "ui/screen.h"

namespace tolvan {
namespace {

class ExtProtocolsTest : public testing::MachineFixture {
 protected:
  void SetUp() override {
    MachineFixture::SetUp();
    screen_.OnStallDo(nullptr);
  }
  std::string File() { return testing::ReadFile(dir_ / "extprots.sls"); }
  static std::string Field(const std::string& record, size_t offset) {
    return record.substr(offset + 1, static_cast<uint8_t>(record[offset]));
  }
};

// The first start's form left with Esc: a complete table with no entries,
// which the protocol menus read as such.
TEST_F(ExtProtocolsTest, FirstStartCancelledLeavesAnEmptyTable) {
  screen_.Then([&] {
    EXPECT_TRUE(std::filesystem::exists(dir_ / "extprots.sls"));  // created at once
    EXPECT_EQ(screen_.Text(5, 77, 2), "Protocol Name                 Download Bat     Upload Bat     Char   D U ");
    EXPECT_EQ(screen_.Text(73, 77, 1), "Files");
    EXPECT_EQ(screen_.Attr(73, 1), 79);
    EXPECT_EQ(screen_.FindColumn(" External Protocols ", 1), 31);  // the title stays whole
    EXPECT_EQ(screen_.Text(2, 4, 3), " 1:");
    EXPECT_EQ(screen_.Text(2, 4, 8), " 6:");
    EXPECT_EQ(screen_.Text(5, 75, 10),
              ui::PadText(" Name to appear in the Upload/Download Selection Box.", 71));
    EXPECT_EQ(screen_.Text(74, 74, 3), "N");
    EXPECT_EQ(screen_.Text(76, 76, 8), "N");
  });
  screen_.Escape();
  EditExtProtocols();
  EXPECT_EQ(File(), std::string(kExtProtocolTableSize, '\0'));
  ExtProtocolTable table;
  EXPECT_TRUE(ReadExtProtocols(table));
  EXPECT_EQ(table.Names[0].str(), "");
}

TEST_F(ExtProtocolsTest, FieldsArrowsAndTheRecordWritten) {
  // Row 1 field by field; the hot character refuses digits, the flags
  // anything but Y and N.
  screen_.Type("Zmodem ext");
  screen_.Tab();
  screen_.Type("rz");
  screen_.Tab();
  screen_.Type("sz");
  screen_.Tab();
  screen_.Type("1z");
  screen_.Tab();
  screen_.Type("xy");
  screen_.Tab();
  // Up from row 1 wraps to row 6 (the first field with the id: its D flag).
  screen_.Key(host::scan::kUp, 0);
  screen_.Type("y");
  // Down from row 6 wraps to row 1; back to its name, then two rows down.
  screen_.Key(host::scan::kDown, 0);
  for (int i = 0; i < 4; ++i) screen_.ShiftTab();
  screen_.Key(host::scan::kDown, 0);
  screen_.Key(host::scan::kDown, 0);
  screen_.Type("Third");
  screen_.Tab();
  screen_.Type("dl3.bat");
  screen_.Then([&] {
    EXPECT_EQ(screen_.Text(5, 75, 10),
              ui::PadText(" Name of download batch file to use.  Must reside main XXXX Dir.", 71));
  });
  screen_.Function(10);
  EditExtProtocols();

  const std::string r = File();
  ASSERT_EQ(r.size(), kExtProtocolTableSize);
  struct Want {
    size_t offset;
    const char* value;
  } want[] = {
      {0, "Zmodem ext"}, {156, "RZ"}, {234, "SZ"}, {312, "Z"}, {324, "Y"}, {336, "N"},
      {52, "Third"},     {182, "DL3.BAT"}, {260, ""}, {316, ""}, {328, "N"}, {340, "N"},
      {26, ""},          {334, "Y"},  {346, "N"},  // row 2's name; row 6's flags
  };
  for (const Want& w : want) EXPECT_EQ(Field(r, w.offset), w.value) << "offset " << w.offset;
  EXPECT_EQ(r[1 + 10], '\0');  // positions past the length are zero

  // Opened again it shows the record; Cancel writes nothing.
  screen_.Then([&] {
    EXPECT_EQ(screen_.Text(5, 14, 3), "Zmodem ext");
    EXPECT_EQ(screen_.Text(35, 36, 3), "RZ");
    EXPECT_EQ(screen_.Text(74, 74, 3), "Y");
  });
  screen_.Type("changed");
  screen_.Alt('C');
  EditExtProtocols();
  EXPECT_EQ(File(), r);
}

TEST_F(ExtProtocolsTest, AnEmptyOrShortFileOpensEmptyAndIsRepaired) {
  for (const size_t size : {size_t{0}, size_t{100}}) {
    SCOPED_TRACE(size);
    testing::WriteFile(dir_ / "extprots.sls", std::string(size, 'x'));
    screen_.Type("Kermit");
    screen_.Alt('O');
    EditExtProtocols();
    const std::string r = File();
    ASSERT_EQ(r.size(), kExtProtocolTableSize);
    EXPECT_EQ(Field(r, 0), "Kermit");
    ExtProtocolTable table;
    EXPECT_TRUE(ReadExtProtocols(table));
    EXPECT_EQ(table.Names[0].str(), "Kermit");
    // Cancel leaves a whole, empty table.
    testing::WriteFile(dir_ / "extprots.sls", std::string(size, 'x'));
    screen_.Alt('C');
    EditExtProtocols();
    EXPECT_EQ(File(), std::string(kExtProtocolTableSize, '\0'));
  }
}

}  // namespace
}  // namespace tolvan
