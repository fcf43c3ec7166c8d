// Import into and export from the dialing directory, with the phone-book
// numbers the virtual modem needs for what its number field cannot hold.
#include "dialer/directory_import.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <map>
#include <set>

#include "dialer/directory_list.h"

namespace dialer {
namespace {

// Turns list entries into directory records and records back into list entries. It writes no file
// itself: new records, phone-book lines and messages go back to the caller. The Importer first
// indexes the records already there, then Add takes the entries in file order, drops repeats, and
// finds a number the modem dials as that connection, either directly or through a new phone-book
// line. The sets it keeps grow with each entry, so earlier entries decide what happens to later
// ones.
constexpr size_t kNumberField = 20;
constexpr int kFirstBookNumber = 1001;

std::string Lower(std::string_view s) {
  std::string out(s);
  // std::tolower is undefined for negative values, which a plain char above 127 can have, hence
  // the cast to unsigned char.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string Trimmed(std::string s) { return s.erase(s.find_last_not_of(' ') + 1); }

// A phone number as the modem compares them: dialling punctuation ignored.
std::string NumberKey(std::string_view number) {
  // "555-1001" and "(555) 1001" both give "5551001".
  std::string key;
  for (char c : number)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '*' || c == '#')
      key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

// Two entries are the same system when they reach the same address and
// port (or dial the same phone number).
std::string SystemKey(const Route& r) { return Lower(r.host) + ":" + std::to_string(r.port); }
// The prefix marks a key made from a phone number, where SystemKey makes one from host and port.
std::string PhoneKey(std::string_view number) { return "tel:" + NumberKey(number); }

// Stricter than SystemKey, which leaves out kind and user: here a telnet and an ssh route to the
// same host and port differ. Host names compare without regard to case, user names exactly.
bool SameRoute(const Route& a, const Route& b) {
  return a.kind == b.kind && a.port == b.port && a.user == b.user && Lower(a.host) == Lower(b.host);
}

// An IPv6 host has colons of its own, so it is put in brackets to keep the port apart: "::1" with
// port 23 gives "[::1]:23".
std::string HostPort(const Route& r, bool with_port) {
  const bool v6 = r.host.find(':') != std::string::npos;
  const std::string host = v6 ? "[" + r.host + "]" : r.host;
  return with_port ? host + ":" + std::to_string(r.port) : host;
}

Route RouteOf(const BbsEntry& e) { return {e.kind, e.address, e.port, e.user}; }

class Importer {
 public:
  // file and modem are kept as references, so both must outlive the Importer.
  Importer(const std::string& file, const std::vector<DialEntry>& directory, const ModemDialing& modem)
      : file_(file), modem_(modem) {
    for (const DialEntry& record : directory) {
      const std::string number = Trimmed(record.Number.str());
      // A record without a number leads nowhere, so it can't make a new entry a duplicate.
      if (number.empty()) continue;
      numbers_.insert(NumberKey(number));
      // Resolving first gives a record that holds a phone-book number the same key as one that
      // holds the address itself. When several records share a key, emplace keeps the first, and
      // its name appears in the messages.
      const auto route = modem_.Resolve(number);
      present_.emplace(route ? SystemKey(*route) : PhoneKey(number), Trimmed(record.Name.str()));
    }
  }

  void Add(const BbsEntry& e) {
    const std::string where = file_ + ":" + std::to_string(e.line) + ": ";
    const std::string name = "'" + ShownText(e.name) + "'";
    const std::string key = e.kind == ConnectionKind::kModem ? PhoneKey(e.address) : SystemKey(RouteOf(e));
    if (const auto seen = seen_.find(key); seen != seen_.end()) {
      Say(e.line, where + "skipped " + name + ": listed twice (first at line " + std::to_string(seen->second) + ")");
      return;
    }
    // Noted before the directory is checked, so the second listing of a system that is already in
    // the directory is reported as listed twice.
    seen_.emplace(key, e.line);
    if (const auto there = present_.find(key); there != present_.end()) {
      Say(e.line, where + "skipped " + name + ": already in the directory as '" + ShownText(there->second) + "'");
      return;
    }
    std::string number, how;
    if (e.kind == ConnectionKind::kModem) {
      number = e.address;
    } else if (const auto direct = DirectNumber(RouteOf(e))) {
      number = *direct;
    } else {
      number = BookNumber(e, how);
    }
    // Keeps BookNumber from handing out a number that this entry now uses.
    numbers_.insert(NumberKey(number));
    result_.added.push_back(MakeEntry(e.name, number, e.baud, e.parity, e.data_bits, e.stop_bits));
    Say(e.line, where + "added " + name + " as " + number + how);
  }

  // Moves the result out, so this is the last call on an Importer.
  ImportResult Take() { return std::move(result_); }

 private:
  void Say(int line, std::string message) { result_.messages.push_back({line, std::move(message)}); }

  // The address as the number itself, in the first form that fits the
  // field and that the modem dials as exactly this connection: the plain
  // address (the modem tells telnet by the far end's first byte), then the
  // kind's URL.
  std::optional<std::string> DirectNumber(const Route& r) const {
    const ConnectionKindText& kind = KindText(r.kind);
    std::vector<std::string> forms;
    // The forms are tried in this order: address, address with port, URL, URL with port. Those
    // without a port are made only when the port is the kind's default, and a kind without a URL
    // scheme has no URL forms. The user name fits only in the URL forms.
    for (bool url : {false, true}) {
      if (url && !*kind.url_scheme) continue;
      for (bool with_port : {false, true}) {
        if (!with_port && r.port != kind.default_port) continue;
        const std::string address = HostPort(r, with_port);
        forms.push_back(url ? kind.url_scheme + (r.user.empty() ? "" : r.user + "@") + address : address);
      }
    }
    for (const std::string& form : forms) {
      // A longer text would be cut in the Number field and then lead somewhere else.
      if (form.size() > kNumberField) continue;
      const auto reached = modem_.Resolve(form);
      // The modem's own reading decides. A form that it takes for another kind, port or user, or
      // for no address at all, is passed over.
      if (reached && SameRoute(*reached, r)) return form;
    }
    return std::nullopt;
  }

  // A phone-book number for the entry: one the book already has for this
  // connection, else the next free one, with its new line.
  std::string BookNumber(const BbsEntry& e, std::string& how) {
    const Route r = RouteOf(e);
    if (const auto known = modem_.NumberOf(r)) {
      how = " (already in the phone book)";
      return *known;
    }
    std::string number;
    // A number must be free both in the book and among the numbers in use, since records can hold
    // numbers that the book lacks. With 555-1001 in the book and 555-1002 in a record, the entry
    // gets 555-1003 and the next search starts at 1004.
    for (int n = next_; ; ++n) {
      number = "555-" + std::to_string(n);
      if (!modem_.Taken(number) && !numbers_.count(NumberKey(number))) {
        next_ = n + 1;
        break;
      }
    }
    const std::string line = PhoneBookLine(number, r, e.name);
    result_.book_lines.push_back(line);
    // The message leaves out the name comment, which PhoneBookLine sets off with two blanks and
    // "#". Without a name, find gives npos and the whole line is shown.
    how = " (phone book: " + line.substr(0, line.find("  #")) + ")";
    return number;
  }

  const std::string& file_;
  const ModemDialing& modem_;
  std::map<std::string, std::string> present_;  // system key -> the record's name
  std::map<std::string, int> seen_;             // system key -> line in this file
  std::set<std::string> numbers_;               // number keys in use
  int next_ = kFirstBookNumber;
  ImportResult result_;
};

}  // namespace

ImportResult ImportEntries(const std::vector<BbsEntry>& entries, const std::string& file,
                           const std::vector<DialEntry>& directory, const ModemDialing& modem) {
  Importer importer(file, directory, modem);
  for (const BbsEntry& e : entries) importer.Add(e);
  return importer.Take();
}

// The port is written even when it is the kind's default. BookNumber looks for the two blanks
// before "#", so the two must change together.
std::string PhoneBookLine(std::string_view number, const Route& route, std::string_view name) {
  std::string line = std::string(number) + " = " + HostPort(route, true) + " " + KindText(route.kind).word;
  if (KindText(route.kind).carries_user && !route.user.empty()) line += " " + route.user;
  if (!name.empty()) line += "  # " + ShownText(name);
  return line;
}

BbsEntry ExportEntry(const DialEntry& record, const ModemDialing& modem) {
  BbsEntry e;
  e.name = Trimmed(record.Name.str());
  const std::string number = Trimmed(record.Number.str());
  // An empty number is not passed to the modem; it ends as a modem entry with an empty address.
  if (const auto route = number.empty() ? std::nullopt : modem.Resolve(number)) {
    e.kind = route->kind;
    e.address = route->host;
    e.port = route->port;
    e.user = route->user;
  } else {
    e.kind = ConnectionKind::kModem;
    e.address = number;
  }
  e.baud = record.Baud.get();
  // Parity is a text with a length; unless it holds exactly one character, "N" is exported.
  e.parity = record.Parity.length == 1 ? record.Parity.text[0] : 'N';
  e.data_bits = record.DataBits;
  e.stop_bits = record.StopBits;
  return e;
}

bool ParseDirectory(std::string_view bytes, std::vector<DialEntry>& records) {
  records.clear();
  // 122 bytes are two records and 100 bytes are refused. An empty file is valid and gives no
  // records.
  if (bytes.size() % kDialEntrySize != 0) return false;
  for (size_t at = 0; at < bytes.size(); at += kDialEntrySize) {
    DialEntry e{};
    std::memcpy(&e, bytes.data() + at, kDialEntrySize);
    records.push_back(e);
  }
  return true;
}

std::string ListLine(size_t item, const DialEntry& record, const ModemDialing& modem) {
  std::string line = ShownText(Trimmed(EntryLine(item, record)));
  const std::string number = Trimmed(record.Number.str());
  // Only a number found in the book gets this addition; an address in the Number field already
  // shows where it leads.
  if (!number.empty() && modem.Taken(number)) {
    if (const auto route = modem.Resolve(number)) {
      line += "  = " + HostPort(*route, true) + " " + KindText(route->kind).word;
      if (!route->user.empty()) line += " " + route->user;
    }
  }
  return line;
}

}  // namespace dialer
