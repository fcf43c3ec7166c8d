// Reading "modems.scm": the list of names and one entry.
#include "config/modem_database.h"

#include <memory>

#include "platform/dos.h"
#include "platform/runtime.h"
#include "ui/string_list.h"

namespace tolvan {
namespace {

// Parses the modem database as a stream of lines, where the first character of a line marks its
// kind: '@' starts an entry, and '^', '$' and '*' lines add to its three text lists. Both readers
// pull lines through a LineSource, which returns false at the end, so they work alike on a string
// or an open file. LoadModemList fills the list the user picks from; the position picked then goes
// to ReadModemEntry as the entry number, and ApplyModemEntry copies the result into a setup
// record.
char Tag(const std::string& line) { return line.empty() ? '\0' : line[0]; }
std::string Rest(const std::string& line) { return line.empty() ? std::string() : line.substr(1); }

struct SpeedLine {
  const char* text;
  uint8_t baud_index;
};
constexpr SpeedLine kSpeedLines[] = {
    {"1200", 5}, {"2400", 6}, {"9600", 8}, {"19200", 9}, {"38400", 10},
};

// The tag is cut off before the width is measured. Lines past kModemTaggedLines are dropped.
void AddTagged(std::vector<std::string>& kind, const std::string& line) {
  if (kind.size() < kModemTaggedLines) kind.push_back(Rest(line).substr(0, kModemTaggedWidth));
}

}  // namespace

// The text is copied and the position shared, so the source outlives its argument and copies of it
// advance together.
LineSource TextLines(std::string_view text) {
  auto rest = std::make_shared<std::string>(text);
  auto pos = std::make_shared<size_t>(0);
  return [rest, pos](std::string& line) {
    if (*pos >= rest->size()) return false;
    const size_t end = rest->find_first_of("\r\n", *pos);
    line = rest->substr(*pos, end == std::string::npos ? std::string::npos : end - *pos);
    if (end == std::string::npos) {
      *pos = rest->size();
    } else {
      *pos = end + 1;
      // CR LF counts as one line end: "a\r\n\nb" gives "a", "" and "b".
      if ((*rest)[end] == '\r' && *pos < rest->size() && (*rest)[*pos] == '\n') ++*pos;
    }
    return true;
  };
}

// Holds a reference: the file must stay open and in place while the source is used.
LineSource CheckedLines(pc::rt::TextFile& file) {
  return [&file](std::string& line) {
    if (file.Eof()) return false;
    pc::rt::Check(file.ReadLn(line));
    return true;
  };
}

std::vector<std::string> ReadModemNames(const LineSource& next) {
  std::vector<std::string> names;
  std::string line;
  while (next(line))
    if (Tag(line) == '@') names.push_back(Rest(line));
  return names;
}

// Entries count from 1. False means n is 0 or there are fewer than n names; an entry cut short
// still returns true with the settings it has.
bool ReadModemEntry(const LineSource& next, size_t n, ModemEntry& entry) {
  entry = ModemEntry{};
  if (n == 0) return false;
  std::string line;
  size_t count = 0;
  while (count < n) {
    if (!next(line)) return false;
    if (Tag(line) == '@') ++count;
  }
  entry.name = Rest(line);
  while (entry.settings.size() < kModemSettingLines && next(line)) entry.settings.push_back(line);
  if (entry.settings.size() < kModemSettingLines) return true;
  while (next(line)) {
    switch (Tag(line)) {
      case '@': return true;
      case '^': AddTagged(entry.init_commands, line); break;
      case '$': AddTagged(entry.hardware_notes, line); break;
      case '*': AddTagged(entry.additional_info, line); break;
      default: break;
    }
  }
  return true;
}

void ApplyModemEntry(const ModemEntry& entry, SetupRecord& r) {
  const std::vector<std::string>& s = entry.settings;
  auto line = [&](size_t k) -> const std::string* { return k < s.size() ? &s[k] : nullptr; };
  if (const std::string* speed = line(0))
    for (const SpeedLine& l : kSpeedLines)
      if (*speed == l.text) r.BaudIndex = l.baud_index;
  if (const std::string* v = line(1)) r.InitString = *v;
  if (const std::string* v = line(2)) r.DialPrefix = *v;
  if (const std::string* v = line(3)) r.ConnectString = *v;
  for (size_t k = 0; k < 4; ++k)
    if (const std::string* v = line(4 + k)) r.NoConnectStrings[k] = *v;
  if (const std::string* v = line(8); v && *v == "DTR") r.DsrDtr = 1;
  if (const std::string* v = line(9)) r.HangUpString = *v;
}

bool LoadModemList(ui::StringList& list, size_t* names_in_file) {
  list.Clear();
  pc::rt::TextFile file;
  file.Assign(pc::dos::ShippedFile(kModemFileName));
  if (file.Reset() != 0) {
    list.Add("File not found");
    if (names_in_file) *names_in_file = 1;
    return false;
  }
  const std::vector<std::string> names = ReadModemNames(CheckedLines(file));
  pc::rt::Check(file.Close());
  // Counts every name, even those the list has no room for, so the caller can tell that it was
  // cut.
  if (names_in_file) *names_in_file = names.size();
  for (const std::string& name : names)
    if (list.Add(name) != 0) break;  // the toolkit's memory is used up
  return true;
}

}  // namespace tolvan
