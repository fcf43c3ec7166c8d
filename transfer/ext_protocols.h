// "extprots.sls": the one 348-byte record of six external protocol
// definitions, kept as parallel arrays, and the editor form for it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "config/record_types.h"

namespace tolvan {

inline constexpr const char* kExtProtocolsFileName = "extprots.sls";
inline constexpr int kExtProtocolCount = 6;

#pragma pack(push, 1)
struct ExtProtocolTable {
  PString<25> Names[6];         // empty = unused entry
  PString<12> DownloadBatch[6];  // upper case
  PString<12> UploadBatch[6];
  PString<1> HotChar[6];         // the menu hot key
  PString<1> DownloadNames[6];   // "Y": the download needs a file name
  PString<1> UploadNames[6];
};
#pragma pack(pop)

inline constexpr size_t kExtProtocolTableSize = 348;
static_assert(sizeof(ExtProtocolTable) == kExtProtocolTableSize);
static_assert(offsetof(ExtProtocolTable, Names) == 0);
static_assert(offsetof(ExtProtocolTable, DownloadBatch) == 156);
static_assert(offsetof(ExtProtocolTable, UploadBatch) == 234);
static_assert(offsetof(ExtProtocolTable, HotChar) == 312);
static_assert(offsetof(ExtProtocolTable, DownloadNames) == 324);
static_assert(offsetof(ExtProtocolTable, UploadNames) == 336);

// The record. A missing file, or one shorter than a record, gives a table
// with no entries and false (the program goes on with the built-in
// protocols); any other failure ends the program with the runtime's I/O
// error report.
bool ReadExtProtocols(ExtProtocolTable& table);
// The same, but a file that cannot be read at all gives false too: never
// ends the program (for the list of the program's own files).
bool TryReadExtProtocols(ExtProtocolTable& table);

// The " External Protocols " form: reads "extprots.sls" and writes the
// record back on OK. A file that is missing or holds no whole record is
// given an empty table at once, so that Cancel (a first start left with
// Esc) leaves a complete one.
void EditExtProtocols();

}  // namespace tolvan
