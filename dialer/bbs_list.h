// BBS lists as callers have them: the syncterm.lst that public BBS lists
// publish (INI sections: the section name is the system's name; the keys
// Address, Port, ConnectionType, Username, and for the line BPSRate,
// DataBits, StopBits and Parity; other keys ignored), and a plain CSV with
// the header line "name,address,port,kind". Reading turns a list into
// entries and the reasons some were left out; writing turns entries back
// into either form.
//
// A line that cannot be read (neither a section, a key, a comment nor a
// blank line; a CSV row of the wrong width; a port or line setting that is
// not a number in range) fails the whole list with its file and line.
// Entries that can be read but not dialled (no address, a connection type
// TOLVAN has no way to make, a raw entry without a port, an address or
// user that the phone book could not carry) are left out with a reason.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dialer/connection_kind.h"

namespace dialer {

struct BbsEntry {
  std::string name;      // code page 437
  ConnectionKind kind = ConnectionKind::kTelnet;
  std::string address;   // host name or address; the phone number of a modem entry
  uint16_t port = 0;     // the kind's default port when the list gave none (0 for modem entries)
  std::string user;
  int32_t baud = 115200;
  char parity = 'N';
  uint8_t data_bits = 8;
  uint8_t stop_bits = 1;
  int line = 0;          // where the entry starts in its file
};

enum class ListFormat { kSyncterm, kCsv };

// A message about the entry that starts at line of its file.
struct ListNote {
  int line = 0;
  std::string text;  // "FILE:LINE: skipped 'NAME': reason"
};

struct ListReading {
  ListFormat format = ListFormat::kSyncterm;
  std::vector<BbsEntry> entries;
  std::vector<ListNote> skipped;
};

// text: the file's bytes (UTF-8 or plain ASCII; a byte-order mark is
// ignored); file names it in messages. False with "FILE:LINE: ..." in
// error when the list cannot be read.
bool ReadBbsList(std::string_view text, const std::string& file, ListReading& out, std::string& error);

// The lists written back (UTF-8, LF line ends). Ports are always written;
// line settings only where they differ from 115200 N-8-1.
std::string WriteSyncterm(const std::vector<BbsEntry>& entries);
std::string WriteCsv(const std::vector<BbsEntry>& entries);

// A directory text (code page 437) as the lists and messages show it:
// UTF-8, with control characters as '?', so that nothing a record holds
// can end a list line or reach the user's terminal as a command.
std::string ShownText(std::string_view cp437);

// Whether text can stand in a phone-book line and a dial string: a host
// name or IPv4 address of letters, digits, '.', '-' and '_', or an IPv6
// address; a user without blanks, '#', '=' or control characters; a phone
// number of digits and dialling characters.
bool IsHostText(std::string_view text);
bool IsUserText(std::string_view text);
bool IsPhoneNumberText(std::string_view text);

}  // namespace dialer
