// The modem database "modems.scm": a text file of CR LF lines, each read as
// a tag (its first character) and a text (the rest). An entry is
//
//   "@" + name        what the modem list shows
//   ten whole lines   highest speed, initialisation command, dialing prefix,
//                     connect reply, four no-connect replies, "DTR" when the
//                     modem wants DSR/DTR flow control, hang-up command
//   tagged lines      "^" a command to write to the modem, "$" a line of
//                     hardware notes, "*" a line of additional information
//                     (in any order; other tags are ignored)
//
// and ends at the next "@" line or at the end of the file. Each tagged kind
// keeps its first 9 lines of at most 66 characters; further lines of that
// kind are ignored.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "config/setup_record.h"

namespace pc::rt {
class TextFile;
}
namespace ui {
class StringList;
}

namespace tolvan {

inline constexpr const char* kModemFileName = "modems.scm";
inline constexpr size_t kModemSettingLines = 10;  // the untagged lines after the name
inline constexpr size_t kModemTaggedLines = 9;    // per kind and entry
inline constexpr size_t kModemTaggedWidth = 66;

struct ModemEntry {
  std::string name;
  // The untagged lines in file order; fewer than ten when the file ends
  // early (the missing lines then change nothing).
  std::vector<std::string> settings;
  std::vector<std::string> init_commands;    // "^"
  std::vector<std::string> hardware_notes;   // "$"
  std::vector<std::string> additional_info;  // "*"
};

// Gives the next line without its end; false at the end of the file.
using LineSource = std::function<bool(std::string& line)>;
// The lines of a text (CR LF, LF or CR ends), for callers holding it whole.
LineSource TextLines(std::string_view text);
// The lines of an open text file; a failed read ends the program with the
// runtime's I/O error report.
LineSource CheckedLines(pc::rt::TextFile& file);

// The names of the "@" lines, in file order.
std::vector<std::string> ReadModemNames(const LineSource& next);
// Reads the n-th entry (counting "@" lines from 1). False when the file has
// fewer.
bool ReadModemEntry(const LineSource& next, size_t n, ModemEntry& entry);
// Copies what the entry gives into the record: the speed when it is one of
// 1200, 2400, 9600, 19200, 38400; the command and reply strings (cut to
// their fields); DSR/DTR flow control on when the flow line reads "DTR".
void ApplyModemEntry(const ModemEntry& entry, SetupRecord& record);

// The modem list from "modems.scm", or the single item "File not found"
// (false) when the file cannot be opened. When the toolkit's memory runs
// out the list keeps the first names; names_in_file, when given, says how
// many the file holds.
bool LoadModemList(ui::StringList& list, size_t* names_in_file = nullptr);

}  // namespace tolvan
