/*
 * Checks which text lands on which row of the system information display, using a hand-filled
 * record instead of the real machine. Sample supplies a machine whose codes are all known, and
 * each test changes its own copy where it needs another case. Lines turns the produced row and
 * text pairs into a map, failing if a row is written twice. The tests then look rows up by number,
 * so a text on the wrong row fails as surely as a wrong text.
 */
#include "session/system_info.h"

#include <gtest/gtest.h>

#include <map>

namespace tolvan {
namespace {

std::map<int, std::string> Lines(const ui::SystemInfo& info, uint32_t lost_bytes = 0) {
  std::map<int, std::string> rows;
  for (const auto& [row, text] : SystemInfoLines(info, lost_bytes)) {
    EXPECT_FALSE(rows.count(row)) << "row " << row << " written twice";
    rows[row] = text;
  }
  return rows;
}

ui::SystemInfo Sample() {
  ui::SystemInfo info;
  info.display_type = 8;
  // The field is a signed byte, so 0xFC is stored as -4; the cast keeps the bit pattern that the
  // model lookup must recognise.
  info.machine_model = static_cast<int8_t>(0xFC);
  info.parallel_ports = 1;
  info.serial_ports = 2;
  info.floppy_drives = 1;
  info.rom_date = "01/10/92";
  info.math_coprocessor = true;
  info.base_memory_kb = 640;
  info.extended_memory_kb = 15360;
  info.dos_version = "5.0";
  info.country.code = 46;
  info.country.currency = "kr";
  info.country.date_format = 2;
  info.country.time_format = 1;
  return info;
}

TEST(SystemInfoLines, WithoutExpandedMemory) {
  const auto rows = Lines(Sample());
  EXPECT_EQ(rows.at(2), "Display Type: VGA Color");
  EXPECT_EQ(rows.at(3), "Machine Type: IBM AT, XT-286, PS/2 50 and 60");
  EXPECT_EQ(rows.at(5), "Serial Ports: 2");
  EXPECT_EQ(rows.at(8), "Game Adapter: Not Present");
  EXPECT_EQ(rows.at(10), "Math Coprocessor: Installed");
  EXPECT_EQ(rows.at(11), "Base memory: 640k");
  EXPECT_EQ(rows.at(13), "Expanded memory not installed");
  EXPECT_EQ(rows.at(14), "Operating System Version: 5.0");
  EXPECT_EQ(rows.at(15), "Country Code: Sweden");
  EXPECT_EQ(rows.at(16), "Currency String: kr");
  EXPECT_EQ(rows.at(17), "Date Format: YY MM DD");
  EXPECT_EQ(rows.at(18), "Time is displayed on a 24 hour clock");
}

// Three expanded memory lines replace the single one on row 13, so what follows moves down by two:
// the system version from 14 to 16, the clock line from 18 to 20.
TEST(SystemInfoLines, ExpandedMemoryMovesTheLowerLinesDown) {
  ui::SystemInfo info = Sample();
  info.expanded_memory = true;
  info.expanded_total_kb = 2048;
  info.expanded_free_kb = 1024;
  info.expanded_version = "4.0";
  const auto rows = Lines(info);
  EXPECT_EQ(rows.at(13), "Total Expanded memory: 2048k");
  EXPECT_EQ(rows.at(14), "Avail Expanded memory: 1024k");
  EXPECT_EQ(rows.at(15), "Expanded memory manager version: 4.0");
  EXPECT_EQ(rows.at(16), "Operating System Version: 5.0");
  EXPECT_EQ(rows.at(20), "Time is displayed on a 24 hour clock");
}

// An unknown code leaves a gap and the rows below do not move up: the currency stays on 16
// although 15 is empty. Time format 0 is a known value and still gives a line.
TEST(SystemInfoLines, UnknownCodesLeaveTheirRowsEmpty) {
  ui::SystemInfo info = Sample();
  info.country.code = 7;
  info.display_type = 7;
  info.machine_model = 0;
  info.country.date_format = 5;
  info.country.time_format = 0;
  const auto rows = Lines(info);
  EXPECT_FALSE(rows.count(2));
  EXPECT_FALSE(rows.count(3));
  EXPECT_FALSE(rows.count(15));
  EXPECT_FALSE(rows.count(17));
  EXPECT_EQ(rows.at(16), "Currency String: kr");
  EXPECT_EQ(rows.at(18), "Time is displayed on a 12 hour clock");
}

// Received bytes the driver dropped get a line below the others, only when
// there were some.
TEST(SystemInfoLines, LostReceivedBytesBelowTheOtherLines) {
  // The line goes one row below the clock line, so it follows the shift: 18 + 1 = 19 without
  // expanded memory, 20 + 1 = 21 with it.
  ui::SystemInfo info = Sample();
  EXPECT_EQ(Lines(info).size(), Lines(info, 1234).size() - 1);
  EXPECT_EQ(Lines(info, 1234).at(19), "Received bytes lost: 1234");
  info.expanded_memory = true;
  EXPECT_EQ(Lines(info, 5).at(21), "Received bytes lost: 5");
}

}  // namespace
}  // namespace tolvan
