// The usage log: with `DefaultUsageLog` on, every call adds one line to
// `UsageLogFile`. A call runs from carrier up to carrier down; the terminal
// loop watches the carrier on every pass, and a call still up when the
// program ends is written as ending then. The line:
//
//   2025-03-01 21:04:17 | Vertrauen BBS | 0:12:40 | received 48213 | sent 1234 | ZModem download FILES.ZIP OK
//
// date and time of connect, the directory entry's name (or the number of a
// dial command typed or sent by a macro, "-" when the call was not dialled
// here), the duration, the bytes the UART received and sent during the call
// (the terminal's and the built-in transfers'), and the files transferred
// with protocol, direction, name and result ("no files" when none). A log
// that cannot be written is told once, on the user's terminal when the
// program ends; the session is not interrupted for it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "transfer/transfer_log.h"

namespace tolvan {

// The dialing directory connected this entry (its name, or its number when
// the name is empty).
void NoteDialed(std::string_view name);
// Bytes typed or sent by a macro: an "ATD" command ended by CR while no
// call is up names the next call.
void NoteSent(uint8_t c);
void NoteSent(std::string_view bytes);
// A pass of the terminal loop: starts or ends the call with the carrier.
void WatchCarrier();
// The end of the terminal: a call still up ends now.
void EndUsageLog();
bool CallUp();

// The parts of one line, and the line they make (for the tests too).
struct CallRecord {
  uint16_t year = 0;
  uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
  std::string name;
  uint32_t seconds = 0;
  uint32_t received = 0, sent = 0;
  std::vector<TransferRecord> files;
  size_t more_files = 0;  // transfers beyond those kept
};
std::string UsageLine(const CallRecord& call);

}  // namespace tolvan
