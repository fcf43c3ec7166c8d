// Bringing BBS list entries into the dialing directory and taking them back
// out. An entry becomes a record whose Number the virtual modem dials: the
// address itself when it fits the 20-character field in a form the modem
// reads as that very connection, otherwise a new number in the modem's
// phone book ("555-1001 = host:port kind [user]") with its kind. A modem
// entry's phone number goes into the field as it is.
//
// Entries already present (the same address and port, or the same phone
// number) are not added again, nor is an entry listed twice; records that
// are there are never changed or reordered: new ones are appended.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dialer/bbs_list.h"
#include "dialer/dial_entry.h"

namespace dialer {

// What a call to a number reaches.
struct Route {
  ConnectionKind kind = ConnectionKind::kTelnet;
  std::string host;
  uint16_t port = 0;
  std::string user;
};

// What the virtual modem makes of numbers. The modem itself answers (its
// own phone-book reader and dial-string rules), so the directory holds
// only numbers it dials as meant.
class ModemDialing {
 public:
  virtual ~ModemDialing() = default;
  // What dialing the Number field text reaches: its phone-book entry, or
  // the text read as an address; nothing for a phone number.
  virtual std::optional<Route> Resolve(std::string_view number) const = 0;
  // A phone-book number leading to route, when the book has one.
  virtual std::optional<std::string> NumberOf(const Route& route) const = 0;
  // The book holds this number.
  virtual bool Taken(std::string_view number) const = 0;
};

struct ImportResult {
  std::vector<DialEntry> added;          // to append to the directory, in order
  std::vector<std::string> book_lines;   // to append to the phone book
  std::vector<ListNote> messages;        // one per entry: added or skipped, and why
};

// entries come from file (for messages); directory holds the records there
// are, and modem the phone book as it stands.
ImportResult ImportEntries(const std::vector<BbsEntry>& entries, const std::string& file,
                           const std::vector<DialEntry>& directory, const ModemDialing& modem);

// The phone-book line for a number (with the entry's name as a comment).
std::string PhoneBookLine(std::string_view number, const Route& route, std::string_view name);

// A record as a list entry: the number resolved through the modem; a
// number that leads nowhere else is a modem entry.
BbsEntry ExportEntry(const DialEntry& record, const ModemDialing& modem);

// The records of a directory file (61 bytes each); false when the size is
// not a whole number of records.
bool ParseDirectory(std::string_view bytes, std::vector<DialEntry>& records);

// One text line per record for `list`: the browser's line, and where a
// phone-book number leads.
std::string ListLine(size_t item, const DialEntry& record, const ModemDialing& modem);

}  // namespace dialer
