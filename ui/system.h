// The toolkit's helpers: printer status, the clock text, running commands
// and the shell, the case table, file existence, and the system information
// values (display, machine, equipment, memory, DOS, country).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"

namespace ui {

// LPT1..LPT3 (1-based): ready when the BIOS printer status ANDed with 0xB8
// is 0x90 (not busy, selected, paper present, no I/O error).
bool PrinterReady(int lpt);

// The time of day on a 12-hour clock: hour in two columns (a blank before
// one digit), ":", minutes and seconds in two digits, then " a.m." or
// " p.m.": " 9:05:07 a.m.", "12:00:00 p.m.", "12:30:15 a.m." (half past
// midnight).
std::string TimeText();
// The same for a given time (for tests and callers that keep the time).
std::string TimeText(int hour, int minute, int second);

// The command interpreter (COMSPEC /C text); each of files is a DOS path
// that reaches the host as one quoted word after text, so that no file name
// can become part of a command. The screen is not saved here. Returns the
// DOS error code (0 = the command ran).
uint16_t RunCommand(std::string_view text, const std::vector<std::string>& files = {});
// Runs program (the viewer) on a file the package ships, given by its bare
// name: the copy in the current directory, else the one beside the running
// program (pc::dos::ShippedFile).
uint16_t RunOnShippedFile(std::string_view program, std::string_view name);
// Runs the user's shell until it ends; message is written on the user's
// terminal first, as the shell's first line.
uint16_t RunShell(std::string_view message);

// text through the toolkit's case table (code page 437, as DOS maps it for
// the United States: a..z and the accented lower-case letters to their
// capitals, letters without a capital of their own to the plain letter).
std::string CaseMap(std::string_view text);
uint8_t CaseMapChar(uint8_t ch);
// The inverse for the characters that have a lower case.
uint8_t LowerCaseChar(uint8_t ch);

// A file or directory of that path exists (any attribute). A root directory
// ("C:\") is not reported, as DOS find first does not find it.
bool FileExists(std::string_view path);

// ---- System information ----
struct SystemInfo {
  // 0 unknown, 1 monochrome, 2 CGA, 3 MCGA mono, 4 MCGA colour, 5 EGA mono,
  // 6 EGA colour, 7 VGA mono, 8 VGA colour.
  int display_type = 0;
  int8_t machine_model = 0;  // ROM model byte read as signed (0xFC = -4)
  int parallel_ports = 0, serial_ports = 0, floppy_drives = 0;
  std::string rom_date;      // "mm/dd/yy" as the ROM holds it
  bool game_adapter = false, serial_printer = false, math_coprocessor = false;
  int base_memory_kb = 0, extended_memory_kb = 0;
  bool expanded_memory = false;
  int expanded_total_kb = 0, expanded_free_kb = 0;
  std::string expanded_version;  // "4.0"
  std::string dos_version;       // "5.0"
  pc::dos::CountryInfo country;
};
// Reads the values from the BIOS and DOS now.
SystemInfo ReadSystemInfo();
// The values read once by ToolkitStartup.
const SystemInfo& StartupSystemInfo();

}  // namespace ui
