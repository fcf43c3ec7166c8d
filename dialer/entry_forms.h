// The two entry forms of the dialing directory: " Entry Addition " appends a
// record to "saledial.dbf", " Entry Modification " rewrites one in place.
// Both show Name, Number and radio groups for speed, parity, data bits, stop
// bits and the Clicker, with Cancel, Help and OK.
#pragma once
#include <cstdint>
#include <string>

#include "dialer/dial_entry.h"

namespace dialer {

// The speeds of the Baud group, option 1 to 12.
inline constexpr int32_t kFormSpeeds[12] = {110,  150,  300,   600,   1200,  2400,
                                            4800, 9600, 19200, 38400, 57600, 115200};

// What the fields hold: the two texts and the 1-based option of each group.
struct EntryFormValues {
  std::string name, number;
  int baud = 8;  // 9600
  int parity = 1, data_bits = 1, stop_bits = 1, clicker = 1;
};

// Record to fields. A speed not among the twelve leaves 9600 selected, except
// 115000 (the configuration's spelling of the same speed), which selects
// 115200. Parity "N" "E" "O" "M" "S" are options 1..5 (others leave None);
// data bits 8 is option 1, anything else 2; stop bits 1 is option 1, anything
// else 2; the Clicker byte is its option (others leave On/CR).
EntryFormValues FormValuesOf(const DialEntry& entry);
// Fields to record: option k gives speed k, the parity letter, 8 or 7, 1 or
// 2, the Clicker option; texts cut to 30 and 20 characters.
DialEntry EntryOf(const EntryFormValues& values);

// On OK appends the new entry (creating the file when missing).
void AddEntryForm();
// Reads the record, and on OK writes it back in place.
void ModifyEntryForm(uint32_t record);

}  // namespace dialer
