// The dialing directory file "saledial.dbf": a plain sequence of 61-byte
// DialEntry records (no header, numbered from 0), the default directory, and
// the record-level operations. Every file operation is checked: a failure,
// including a record number past the end, ends the program with the
// runtime's I/O error report.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/record_types.h"

namespace dialer {

inline constexpr const char* kDirectoryFileName = "saledial.dbf";

#pragma pack(push, 1)
struct DialEntry {
  tolvan::PString<30> Name;    // name of the remote system
  tolvan::PString<20> Number;  // sent to the modem after the dial prefix, as typed
  tolvan::Int32LE Baud;        // 110 ... 57600, 115200
  tolvan::PString<1> Parity;   // "N", "E", "O", "M" or "S"
  uint8_t DataBits;            // 8 or 7
  uint8_t StopBits;            // 1 or 2
  uint8_t Clicker;             // click mode after connecting: 1 On/CR, 2 On, 3 Off
};
#pragma pack(pop)

inline constexpr size_t kDialEntrySize = 61;
static_assert(sizeof(DialEntry) == kDialEntrySize);
static_assert(offsetof(DialEntry, Number) == 31);
static_assert(offsetof(DialEntry, Baud) == 52);
static_assert(offsetof(DialEntry, Parity) == 56);
static_assert(offsetof(DialEntry, DataBits) == 58);
static_assert(offsetof(DialEntry, StopBits) == 59);
static_assert(offsetof(DialEntry, Clicker) == 60);

// An entry with every byte zero but the given fields.
DialEntry MakeEntry(std::string_view name, std::string_view number, int32_t baud = 9600,
                    char parity = 'N', uint8_t data_bits = 8, uint8_t stop_bits = 1,
                    uint8_t clicker = 1);
// The one entry of a new directory: a public BBS the virtual modem reaches
// by its host name, at 9600 N-8-1 with the Clicker On/CR.
DialEntry DefaultEntry();

// Creates "saledial.dbf" holding only the default entry.
void CreateDefaultDirectory();
// Record index of "saledial.dbf".
DialEntry ReadEntry(uint32_t index);
void ReplaceEntry(uint32_t index, const DialEntry& entry);
// Appends a record, creating the file when it does not exist.
void AppendEntry(const DialEntry& entry);

}  // namespace dialer
