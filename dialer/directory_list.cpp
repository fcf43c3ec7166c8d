// Loading the directory file into the browser's list, and its line texts.
#include "dialer/directory_list.h"

#include <cstring>

#include "platform/machine.h"
#include "platform/runtime.h"
#include "ui/screen.h"

namespace dialer {
namespace {

// The runtime's standard output reaches the user's terminal also after the
// program has ended.
[[noreturn]] void CannotLocate(std::string_view file_name) {
  pc::rt::WriteLn("The file " + std::string(file_name) + " cannot be located.");
  pc::rt::WriteLn("Demo aborting. Run demo from directory containing file.");
  pc::Terminate(1);
}

}  // namespace

size_t LoadDirectory(std::string_view file_name, DirectoryList& list, size_t* records_in_file) {
  pc::rt::RecordFile f;
  f.Assign(file_name);
  // Both calls set the block size to one record, so Size and BlockRead below count in records, not
  // bytes.
  const uint16_t opened = pc::rt::FileExists(file_name) ? f.Reset(kDialEntrySize)
                                                        : f.Rewrite(kDialEntrySize);
  if (opened != 0) CannotLocate(file_name);
  if (records_in_file) {
    uint32_t records = 0;
    pc::rt::Check(f.Size(records));
    *records_in_file = records;
  }
  list.Clear();
  size_t count = 0;
  for (;;) {
    DialEntry entry{};
    uint16_t done = 0;
    pc::rt::Check(f.BlockRead(&entry, 1, done));
    if (done == 0) break;
    // The file may hold shorter texts; padding gives each item the full 30 and 20 characters that
    // the list promises.
    entry.Name = ui::PadText(entry.Name.str(), 30);
    entry.Number = ui::PadText(entry.Number.str(), 20);
    // The whole record, as raw bytes, is the item's text. A result other than 0 means the list
    // took no more, so reading stops and count stays equal to the items held.
    if (list.Add(std::string_view(reinterpret_cast<const char*>(&entry), sizeof entry)) != 0) break;
    ++count;
  }
  pc::rt::Check(f.Close());
  return count;
}

void FreeDirectory(DirectoryList& list) { list.Clear(); }

DialEntry EntryOfItem(const DirectoryList& list, size_t item) {
  DialEntry entry{};
  const std::string& text = list.Text(item);
  // The size check keeps the copy within the text; when it fails, the zeroed entry is returned.
  if (text.size() == sizeof entry) std::memcpy(&entry, text.data(), sizeof entry);
  return entry;
}

std::string EntryLine(size_t item, const DialEntry& e) {
  std::string number = std::to_string(item);
  // Item 7 becomes "   7"; from 10000 on the number is wider than 4 and moves the rest of the line
  // to the right.
  if (number.size() < 4) number.insert(0, 4 - number.size(), ' ');
  std::string line = number + ": " + ui::PadText(e.Name.str(), 30) + "  " +
                     ui::PadText(e.Number.str(), 20) + "  " + std::to_string(e.Baud.get()) + "  " +
                     e.Parity.str() + "-" + std::to_string(e.DataBits) + "-" +
                     std::to_string(e.StopBits) + " ";
  if (e.Clicker == 1) line += "C/CR";
  else if (e.Clicker == 2) line += "C";
  return line;
}

std::string DirectoryLine(const DirectoryList& list, size_t item, int first, int last) {
  if (item < 1 || item > list.Count()) return "Not found";
  const std::string line = EntryLine(item, EntryOfItem(list, item));
  if (first < 1) first = 1;
  // A range that starts past the end gives an empty text, where substr could throw.
  if (last < first || static_cast<size_t>(first) > line.size()) return {};
  // Columns 5 to 10 become substr(4, 6): the ": " and the first four characters of the name.
  return line.substr(static_cast<size_t>(first - 1), static_cast<size_t>(last - first + 1));
}

}  // namespace dialer
