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

// The record, read without an existence test: a missing file, or one
// shorter than a record, ends the program with the runtime's I/O error
// report.
ExtProtocolTable ReadExtProtocols();
// The same without ending the program: false (and an empty table) when the
// file is missing or short.
bool TryReadExtProtocols(ExtProtocolTable& table);

// The " External Protocols " form: reads "extprots.sls" (creating it empty
// when missing), and writes the record back on OK.
void EditExtProtocols();

}  // namespace tolvan
