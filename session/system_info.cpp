// What the PC reports about itself, one full-screen window of lines.
#include "session/system_info.h"

#include "serial/com_driver.h"
#include "ui/keys.h"
#include "ui/saved_screen.h"
#include "ui/screen.h"
#include "ui/window.h"

namespace tolvan {
namespace {

// A null result makes SystemInfoLines leave the line out; code 0 is different and shows "Unknown".
// The other name functions below also return null for a code they do not list.
const char* DisplayName(int code) {
  switch (code) {
    case 0: return "Unknown";
    case 1: return "Monochrome";
    case 2: return "CGA";
    case 3: return "MCGA Monochrome";
    case 4: return "MCGA Color";
    case 5: return "EGA Monochrome";
    case 6: return "EGA Color";
    case 8: return "VGA Color";
    default: return nullptr;
  }
}

// The codes are the BIOS model byte read as a signed number: 0xFF is -1, the PC, and 0xFC is -4,
// the AT.
const char* MachineName(int model) {
  switch (model) {
    case -1: return "IBM PC";
    case -2: case -5: return "IBM XT or Portable";
    case -3: return "IBM PC Junior";
    case -4: return "IBM AT, XT-286, PS/2 50 and 60";
    case -6: return "IBM PS/2 25 and 30";
    case -7: return "IBM PC Convertible";
    case -8: return "IBM PS/2 80";
    default: return nullptr;
  }
}

// Searches the table from the start, so its order does not matter and a country is added by adding
// a pair.
const char* CountryName(int code) {
  static const struct {
    int code;
    const char* name;
  } kCountries[] = {{1, "United States"}, {2, "Canada (French)"}, {3, "Latin America"},
                    {31, "Netherlands"},  {32, "Belgium"},         {33, "France"},
                    {34, "Spain"},        {39, "Italy"},           {41, "Switzerland"},
                    {44, "United Kingdom"}, {45, "Denmark"},       {46, "Sweden"},
                    {47, "Norway"},       {49, "Germany"},         {61, "Australia"},
                    {351, "Portugal"},    {358, "Finland"}};
  for (const auto& c : kCountries)
    if (c.code == code) return c.name;
  return nullptr;
}

const char* DateFormatName(int code) {
  switch (code) {
    case 0: return "MM DD YY";
    case 1: return "DD MM YY";
    case 2: return "YY MM DD";
    default: return nullptr;
  }
}

std::string InstalledOrNot(const char* what, bool present) {
  return std::string(what) + (present ? ": Installed" : ": Not Present");
}

}  // namespace

// Builds the text without drawing, as pairs of screen row and line. Rows are fixed by the code
// rather than counted, so a line that is left out leaves its row blank and the ones below do not
// move up.
std::vector<std::pair<int, std::string>> SystemInfoLines(const ui::SystemInfo& info, uint32_t lost_bytes) {
  std::vector<std::pair<int, std::string>> lines;
  auto add = [&](int row, std::string text) { lines.emplace_back(row, std::move(text)); };
  if (const char* d = DisplayName(info.display_type)) add(2, std::string("Display Type: ") + d);
  if (const char* m = MachineName(info.machine_model)) add(3, std::string("Machine Type: ") + m);
  add(4, "Parallel Ports: " + std::to_string(info.parallel_ports));
  add(5, "Serial Ports: " + std::to_string(info.serial_ports));
  add(6, "Floppy Drives: " + std::to_string(info.floppy_drives));
  add(7, "ROM date: " + info.rom_date);
  add(8, InstalledOrNot("Game Adapter", info.game_adapter));
  add(9, InstalledOrNot("Serial printer", info.serial_printer));
  add(10, InstalledOrNot("Math Coprocessor", info.math_coprocessor));
  add(11, "Base memory: " + std::to_string(info.base_memory_kb) + "k");
  add(12, "Extended memory: " + std::to_string(info.extended_memory_kb) + "k");
  // Expanded memory takes three lines, rows 13 to 15, instead of one, so everything after it moves
  // down by 2: the system version goes from row 14 to 16. The last line then lands on row 21, just
  // above the bottom edge of the window ShowSystemInfo draws to row 22; another line would need a
  // taller window.
  const int e = info.expanded_memory ? 2 : 0;
  if (info.expanded_memory) {
    add(13, "Total Expanded memory: " + std::to_string(info.expanded_total_kb) + "k");
    add(14, "Avail Expanded memory: " + std::to_string(info.expanded_free_kb) + "k");
    add(15, "Expanded memory manager version: " + info.expanded_version);
  } else {
    add(13, "Expanded memory not installed");
  }
  add(14 + e, "Operating System Version: " + info.dos_version);
  if (const char* c = CountryName(info.country.code))
    add(15 + e, std::string("Country Code: ") + c);
  add(16 + e, "Currency String: " + info.country.currency);
  if (const char* f = DateFormatName(info.country.date_format))
    add(17 + e, std::string("Date Format: ") + f);
  // Only bit 0 selects the clock; the other bits are ignored.
  add(18 + e, (info.country.time_format & 1) ? "Time is displayed on a 24 hour clock"
                                             : "Time is displayed on a 12 hour clock");
  // The row is used only once something was lost, so a count of 0 shows nothing.
  if (lost_bytes > 0) add(19 + e, "Received bytes lost: " + std::to_string(lost_bytes));
  return lines;
}

void ShowSystemInfo() {
  ui::SavedScreen saved;
  saved.Save();
  {
    // The inner block ends the window's life before the saved screen is put back over the place
    // where it stood.
    ui::Window window;
    window.SetCoords(1, 1, 80, 22, 3);
    window.SetColours(0x1F, 0x1F, 0x1F, 0x1F);
    window.Draw();
    int code = 0;
    do {
      // The figures are read afresh on each pass, so a key other than Esc or the close key updates
      // the display, the lost-byte count included.
      for (const auto& [row, text] : SystemInfoLines(ui::ReadSystemInfo(), serial::ComLostBytes()))
        ui::ScreenWriteAt(2, row, 0x1F, text);
      code = window.GetInput();
    } while (code != ui::key::kEsc && code != ui::key::kWindowClose);
    window.Remove();
  }
  saved.Restore();
}

}  // namespace tolvan
