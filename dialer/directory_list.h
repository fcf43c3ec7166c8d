// The in-memory dialing directory: the toolkit list the browser shows, one
// item per record in file order (item k holds record k-1 whole, its Name
// padded with blanks to 30 characters and its Number to 20), with the
// toolkit's tag bit marking entries to dial; and the text of one list line.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "dialer/dial_entry.h"
#include "ui/string_list.h"

namespace dialer {

using DirectoryList = ui::StringList;

// Builds the list from the file (created empty when missing) and returns
// the number of records read. A file that can be neither opened nor created
// ends the program with exit code 1 after two lines on standard output:
// "The file <name> cannot be located." and
// "Demo aborting. Run demo from directory containing file."
// When the toolkit's memory runs out the list keeps the records read so far
// (records_in_file, when given, then says how many the file holds).
size_t LoadDirectory(std::string_view file_name, DirectoryList& list,
                     size_t* records_in_file = nullptr);
void FreeDirectory(DirectoryList& list);

// The record an item carries (all zero for an item that is not there).
DialEntry EntryOfItem(const DirectoryList& list, size_t item);

// Columns first..last (1-based) of item's line: the item number right-aligned
// in 4, ": ", Name (30), 2 blanks, Number (20), 2 blanks, the speed, 2 blanks,
// parity-data-stop ("N-8-1"), a blank and the Clicker mark ("C/CR" for 1, "C"
// for 2, nothing otherwise). "Not found" for an item that is not there.
std::string DirectoryLine(const DirectoryList& list, size_t item, int first, int last);
// The whole line of a record shown as item.
std::string EntryLine(size_t item, const DialEntry& e);

}  // namespace dialer
