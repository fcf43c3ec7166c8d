/*
 * Checks the text of one directory line: the exact columns of the first item, the endings for
 * several clicker values, and slices cut by first and last column. A file is written and loaded
 * first, so the padding added on loading is part of the expected text.
 */
#include "dialer/directory_list.h"
#include "dialer/tests/dialer_fixture.h"

namespace dialer::testing {
namespace {

using DirectoryLineTest = DialerTest;

TEST_F(DirectoryLineTest, LineFieldsClickerMarksAndSideways) {
  std::vector<DialEntry> entries = {
      MakeEntry("Home BBS", "555-0100"),
      MakeEntry("Fast", "host:2323", 115200, 'E', 7, 2, 2),
      MakeEntry("Off", "1", 300, 'N', 8, 1, 3),
      MakeEntry("Odd clicker", "2", 1200, 'M', 8, 1, 9),
  };
  // Eight fillers bring the list to 12 items, so a two-digit item number is checked as well.
  for (int i = 0; i < 8; ++i) entries.push_back(MakeEntry("Filler", "0"));
  WriteDirectory(entries);
  DirectoryList list;
  ASSERT_EQ(LoadDirectory("SALEDIAL.DBF", list), 12u);

  const std::string pad_name(30 - 8, ' ');
  EXPECT_EQ(DirectoryLine(list, 1, 1, 255),
            "   1: Home BBS" + pad_name + "  555-0100" + std::string(12, ' ') + "  9600  N-8-1 C/CR");
  struct Case {
    size_t item;
    std::string ends_with;
  } cases[] = {
      {2, "  115200  E-7-2 C"},
      {3, "  300  N-8-1 "},
      {4, "  1200  M-8-1 "},
  };
  for (const Case& c : cases) {
    const std::string line = DirectoryLine(list, c.item, 1, 255);
    ASSERT_GE(line.size(), c.ends_with.size());
    EXPECT_EQ(line.substr(line.size() - c.ends_with.size()), c.ends_with) << "item " << c.item;
  }
  EXPECT_EQ(DirectoryLine(list, 12, 1, 8), "  12: Fi");
  EXPECT_EQ(DirectoryLine(list, 1, 7, 14), "Home BBS");
  // The full line has 76 columns: 6 for the item number, 30 for the name, 2 between, 20 for the
  // number and 18 for the settings.
  EXPECT_EQ(DirectoryLine(list, 1, 71, 200), "1 C/CR");  // shorter than asked
  EXPECT_EQ(DirectoryLine(list, 1, 100, 180), "");
  EXPECT_EQ(DirectoryLine(list, 13, 1, 80), "Not found");
  EXPECT_EQ(DirectoryLine(list, 0, 1, 80), "Not found");
}

}  // namespace
}  // namespace dialer::testing
