// Reading and writing BBS lists: the syncterm.lst INI form and the CSV
// form, and the checks that keep what they carry fit for the phone book.
#include "dialer/bbs_list.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/codepage.h"

namespace dialer {
namespace {

constexpr int32_t kSpeeds[] = {110, 150, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
// An entry stores only the initial of its parity. The five initials differ, so ParityName can find
// the word again from the letter.
constexpr const char* kParityNames[] = {"None", "Even", "Odd", "Mark", "Space"};
// Used for writing and in messages. CsvHeaderColumns compares against its own list of names, so
// the two must be changed together.
constexpr const char* kCsvHeader = "name,address,port,kind";

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  // The result is a view into the caller's text and lives no longer than that text.
  return s;
}

bool Same(std::string_view a, std::string_view b) {
  // Comparing the sizes first keeps strncasecmp inside both views, which need not end in a NUL.
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string Where(const std::string& file, int line) { return file + ":" + std::to_string(line) + ": "; }

// A list's text in code page 437, as the directory stores names.
std::string ToDirectoryText(std::string_view utf8) {
  // The flag is not looked at afterwards, so a name that does not convert completely does not cost
  // the entry its place.
  bool ok = true;
  std::string text = pc::cp437::FromUtf8(utf8, ok, '?');
  for (char& c : text)
    if (static_cast<unsigned char>(c) < ' ') c = '?';
  return text;
}

// The whole trimmed text must be a number: "23" passes, while "23x", "+23" and an empty text fail.
// A number out of range has already been stored in value when false is returned, so callers may
// use value only after true.
bool ReadNumber(std::string_view text, long low, long high, long& value) {
  text = Trim(text);
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size() && value >= low && value <= high;
}

// The text lines of a file, without their line ends.
std::vector<std::string_view> Lines(std::string_view text) {
  // The lines are views into text, which must outlive them. "a\r\nb\n" gives "a" and "b": a final
  // line end adds no empty line, but empty lines in between are kept so that indexes still match
  // line numbers.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Looks at the first character only, so callers trim the line first.
bool IsComment(std::string_view line) { return !line.empty() && (line[0] == ';' || line[0] == '#'); }

// ---- Checks made once an entry is complete ----

// Empty when the entry can be dialled; otherwise why not.
std::string Unusable(BbsEntry& e, bool kind_known, std::string_view kind_text) {
  // The checks run in order and the first failure is the reason reported. An unknown kind comes
  // first, since the remaining checks depend on the kind.
  if (!kind_known) return "connection type '" + std::string(kind_text) + "' is not one TOLVAN can dial";
  if (e.address.empty()) return "no address";
  if (e.kind == ConnectionKind::kModem) {
    // A modem entry has no port, so one given in the list is dropped. It also returns before the
    // host, user and port checks.
    e.port = 0;
    if (!IsPhoneNumberText(e.address)) return "'" + e.address + "' is not a phone number";
    if (e.address.size() > 20) return "the phone number is longer than the 20 characters of the number field";
    return {};
  }
  if (!IsHostText(e.address)) return "'" + e.address + "' is not a host name or address";
  // An empty user name passes this check; only RLogin insists on one, in the next line.
  if (!IsUserText(e.user)) return "the user name '" + e.user + "' has blanks or characters a phone book cannot hold";
  if (e.kind == ConnectionKind::kRlogin && e.user.empty()) return "an RLogin entry needs a user name";
  // Port 0 stands for "not given" and becomes the kind's default. A kind whose default is 0 as
  // well is then refused below.
  if (e.port == 0) e.port = KindText(e.kind).default_port;
  if (e.port == 0) return "a raw entry needs a port";
  return {};
}

void Finish(BbsEntry& e, bool kind_known, std::string_view kind_text, const std::string& file,
            ListReading& out) {
  // An unusable entry is noted in skipped and reading goes on, unlike a malformed line, which ends
  // the whole reading. The entry may be moved from here, so a caller has to reset it before using
  // it again.
  const std::string why = Unusable(e, kind_known, kind_text);
  if (why.empty()) out.entries.push_back(std::move(e));
  else out.skipped.push_back({e.line, Where(file, e.line) + "skipped '" + ShownText(e.name) + "': " + why});
}

// ---- syncterm.lst ----

class SynctermReader {
 public:
  // Keeps references to both arguments, which must outlive the reader. Give it the lines in order
  // through Line() and then call End() once: keys may come in any order, so an entry is judged
  // only when the next section starts or the list ends.
  SynctermReader(const std::string& file, ListReading& out) : file_(file), out_(out) {}

  bool Line(std::string_view raw, int number, std::string& error) {
    const std::string_view line = Trim(raw);
    if (line.empty() || IsComment(line)) return true;
    if (line.front() == '[') {
      // The last bracket closes the name, so "[Den [2]]" is named "Den [2]". Anything after it is
      // ignored.
      const size_t close = line.rfind(']');
      const std::string_view name = close == std::string_view::npos ? "" : Trim(line.substr(1, close - 1));
      if (close == std::string_view::npos || name.empty()) {
        error = Where(file_, number) + "cannot read the section name in '" + std::string(line) + "'";
        return false;
      }
      // Hands over the section before this one; it must happen before entry_ is overwritten.
      End();
      open_ = true;
      entry_ = BbsEntry{};
      // Cut after the conversion, when one character is one byte. Cutting the UTF-8 text could
      // split a character and would count bytes instead of letters.
      entry_.name = ToDirectoryText(name).substr(0, 30);
      entry_.line = number;
      // A section without a ConnectionType is accepted and keeps the kind that a new BbsEntry has.
      kind_known_ = true;
      kind_text_.clear();
      return true;
    }
    // The first '=' separates key and value, so a value may contain more of them. A line without
    // one is an error even ahead of the first section.
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      error = Where(file_, number) + "cannot read '" + std::string(line) + "' (expected [name] or Key=Value)";
      return false;
    }
    if (!open_) return true;  // keys before the first system belong to none
    const std::string why = Key(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
    if (!why.empty()) {
      error = Where(file_, number) + why;
      return false;
    }
    return true;
  }

  void End() {
    // Clearing open_ afterwards means a second call adds nothing, and a list without an open
    // section ends quietly.
    if (open_) Finish(entry_, kind_known_, kind_text_, file_, out_);
    open_ = false;
  }

 private:
  // Empty when the key was taken (or ignored); otherwise what is wrong.
  std::string Key(std::string_view key, std::string_view value) {
    // Keys match in any letter case, a repeated key overwrites the earlier value, and an unknown
    // key falls through to the empty result, so extra settings in a list do no harm.
    long n = 0;
    if (Same(key, "Address")) {
      entry_.address = std::string(value);
    } else if (Same(key, "Port")) {
      if (!ReadNumber(value, 0, 65535, n)) return "Port '" + std::string(value) + "' is not a number 0..65535";
      entry_.port = static_cast<uint16_t>(n);
    } else if (Same(key, "ConnectionType")) {
      // An unknown type is not an error here. The text is kept for the message, and Finish then
      // skips this one entry instead of giving up the file.
      kind_text_ = std::string(value);
      const auto kind = KindNamed(value);
      kind_known_ = kind.has_value();
      if (kind) entry_.kind = *kind;
    } else if (Same(key, "Username")) {
      entry_.user = std::string(value);
    } else if (Same(key, "BPSRate")) {
      if (!ReadNumber(value, 0, 1'000'000'000, n)) return "BPSRate '" + std::string(value) + "' is not a number";
      // 0 is "as fast as the line goes"; only the directory's speeds are kept.
      if (std::find(std::begin(kSpeeds), std::end(kSpeeds), n) != std::end(kSpeeds))
        entry_.baud = static_cast<int32_t>(n);
    } else if (Same(key, "DataBits")) {
      if (!ReadNumber(value, 7, 8, n)) return "DataBits '" + std::string(value) + "' is not 7 or 8";
      entry_.data_bits = static_cast<uint8_t>(n);
    } else if (Same(key, "StopBits")) {
      if (!ReadNumber(value, 1, 2, n)) return "StopBits '" + std::string(value) + "' is not 1 or 2";
      entry_.stop_bits = static_cast<uint8_t>(n);
    } else if (Same(key, "Parity")) {
      const auto* name = std::find_if(std::begin(kParityNames), std::end(kParityNames),
                                      [&](const char* p) { return Same(value, p); });
      if (name == std::end(kParityNames))
        return "Parity '" + std::string(value) + "' is not None, Even, Odd, Mark or Space";
      // Stores the initial from the table, so "even" and "EVEN" both give 'E'.
      entry_.parity = (*name)[0];
    }
    return {};
  }

  const std::string& file_;
  ListReading& out_;
  bool open_ = false;
  BbsEntry entry_;
  bool kind_known_ = true;
  std::string kind_text_;
};

// ---- CSV ----

// One CSV row: fields separated by commas, a field in double quotes may
// hold commas and doubled quotes. False for a quote left open.
bool SplitCsv(std::string_view line, std::vector<std::string>& fields) {
  // Starts with one empty field, so there is always a back() to add to: an empty line has one
  // field, and "a,,b" has three with an empty one in the middle.
  fields.assign(1, "");
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      // Inside quotes a comma is plain text and a doubled quote stands for one: "Den ""2"",
      // Ohio",telnet gives the two fields Den "2", Ohio and telnet.
      if (c != '"') fields.back() += c;
      else if (i + 1 < line.size() && line[i + 1] == '"') fields.back() += '"', ++i;
      else quoted = false;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  // Rows are split at line ends beforehand, so a quoted field cannot run on into the next line.
  return !quoted;
}

// The header's column count: 4 (name,address,port,kind), or 5 with a user
// column after them (the login of ssh and rlogin entries); 0 for no header.
size_t CsvHeaderColumns(std::string_view line) {
  std::vector<std::string> fields;
  // The count is checked before the names are compared, which keeps the index within the five
  // names.
  if (!SplitCsv(line, fields) || (fields.size() != 4 && fields.size() != 5)) return 0;
  const char* names[] = {"name", "address", "port", "kind", "user"};
  for (size_t i = 0; i < fields.size(); ++i)
    if (!Same(Trim(fields[i]), names[i])) return 0;
  return fields.size();
}

bool ReadCsvRow(std::string_view line, int number, size_t columns, const std::string& file,
                ListReading& out, std::string& error) {
  std::vector<std::string> fields;
  if (!SplitCsv(line, fields)) {
    error = Where(file, number) + "a quoted field is not closed";
    return false;
  }
  // The count must match the header exactly, so a name with an unquoted comma is reported instead
  // of shifting the address into the wrong column.
  if (fields.size() != columns) {
    error = Where(file, number) + "expected " + std::to_string(columns) + " fields (" + kCsvHeader +
            (columns == 5 ? ",user" : "") + "), found " + std::to_string(fields.size());
    return false;
  }
  BbsEntry e;
  e.line = number;
  e.name = ToDirectoryText(Trim(fields[0])).substr(0, 30);
  e.address = std::string(Trim(fields[1]));
  long port = 0;
  // A blank port is allowed and stays 0, which Finish replaces with the kind's default.
  if (!Trim(fields[2]).empty() && !ReadNumber(fields[2], 0, 65535, port)) {
    error = Where(file, number) + "port '" + std::string(Trim(fields[2])) + "' is not a number 0..65535";
    return false;
  }
  e.port = static_cast<uint16_t>(port);
  const std::string_view kind_text = Trim(fields[3]);
  // A blank kind means telnet. An unknown word leaves kind empty, and the row is skipped with a
  // reason rather than ending the reading.
  const auto kind = kind_text.empty() ? std::optional(ConnectionKind::kTelnet) : KindNamed(kind_text);
  if (kind) e.kind = *kind;
  if (columns == 5) e.user = std::string(Trim(fields[4]));
  Finish(e, kind.has_value(), kind_text, file, out);
  return true;
}

// ---- Writing ----

std::string CsvField(std::string_view text) {
  // A comma, a double quote or outer blanks call for quotes. Den "2", Ohio is written as "Den
  // ""2"", Ohio", which SplitCsv turns back into the same text.
  const bool quote = text.find_first_of(",\"") != std::string_view::npos || Trim(text) != text;
  if (!quote) return std::string(text);
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

std::string ParityName(char letter) {
  for (const char* name : kParityNames)
    if (name[0] == letter) return name;
  // A letter that is not in the table is written as "None".
  return kParityNames[0];
}

}  // namespace

std::string ShownText(std::string_view cp437) {
  // Works on a copy and replaces control characters, so a stored line break cannot split a line of
  // the list or of a message.
  std::string text(cp437);
  for (char& c : text)
    if (static_cast<unsigned char>(c) < ' ' || c == 0x7F) c = '?';
  return pc::cp437::ToUtf8Name(text);
}

bool IsHostText(std::string_view text) {
  if (text.empty() || text.size() > 253) return false;
  // One colon is enough to have the whole text judged as an IPv6 address, where just hex digits,
  // colons and dots pass. "host:23" is therefore refused at the 'h', so a port cannot slip in with
  // the address. Only the characters are checked, not the form of the address.
  const bool v6 = text.find(':') != std::string_view::npos;
  return std::all_of(text.begin(), text.end(), [v6](char c) {
    const auto u = static_cast<unsigned char>(c);
    if (v6) return std::isxdigit(u) || c == ':' || c == '.';
    return std::isalnum(u) || c == '.' || c == '-' || c == '_';
  });
}

bool IsUserText(std::string_view text) {
  return std::none_of(text.begin(), text.end(), [](char c) {
    // Without the cast, bytes above 0x7F could be negative and would count as blanks; with it they
    // are accepted. An empty text passes too.
    const auto u = static_cast<unsigned char>(c);
    return u <= ' ' || u == 0x7F || c == '#' || c == '=';
  });
}

bool IsPhoneNumberText(std::string_view text) {
  // At least one digit is needed besides the permitted signs: "1-800,,5" passes, "--" and
  // "555-BBS" do not.
  bool digit = false;
  for (char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c))) digit = true;
    else if (std::string_view(" -()/.,*#wW@!").find(c) == std::string_view::npos) return false;
  }
  return digit;
}

bool ReadBbsList(std::string_view text, const std::string& file, ListReading& out, std::string& error) {
  // Starts afresh on each call. When the result is false, out can already hold entries from above
  // the bad line; when it is true, all entries may still have ended up in skipped.
  out = ListReading{};
  // A UTF-8 byte order mark would otherwise be glued to the first line and hide the header or the
  // '['.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  const std::vector<std::string_view> lines = Lines(text);
  size_t first = 0;
  while (first < lines.size() && (Trim(lines[first]).empty() || IsComment(Trim(lines[first])))) ++first;
  // A NUL byte rules out both forms, so a binary file ends in the error at the bottom even if a
  // '[' happens to start one of its lines.
  const bool has_nul = text.find('\0') != std::string_view::npos;
  // The CSV header is tried first and must be the first line that is neither blank nor a comment.
  const size_t columns = first < lines.size() && !has_nul ? CsvHeaderColumns(lines[first]) : 0;
  if (columns != 0) {
    out.format = ListFormat::kCsv;
    for (size_t i = first + 1; i < lines.size(); ++i) {
      // Blank rows are passed over, but below the header a row starting with ';' or '#' is read as
      // an entry.
      if (Trim(lines[i]).empty()) continue;
      if (!ReadCsvRow(lines[i], static_cast<int>(i + 1), columns, file, out, error)) return false;
    }
    return true;
  }
  // One section anywhere is enough to choose this form; unreadable lines are then reported by the
  // reader with their own line number.
  const bool has_section = std::any_of(lines.begin(), lines.end(), [](std::string_view l) {
    l = Trim(l);
    return !l.empty() && l.front() == '[';
  });
  if (has_section && !has_nul) {
    out.format = ListFormat::kSyncterm;
    SynctermReader reader(file, out);
    for (size_t i = first; i < lines.size(); ++i)
      if (!reader.Line(lines[i], static_cast<int>(i + 1), error)) return false;
    reader.End();
    return true;
  }
  // Names the first line with content, or the last line if there is none: three blank lines give
  // 3, and an empty file gives 1.
  error = Where(file, static_cast<int>(std::min(first, lines.empty() ? 0 : lines.size() - 1) + 1)) +
          "neither a syncterm.lst ([name] sections of Key=Value lines) nor a CSV list (first line " +
          kCsvHeader + ")";
  return false;
}

std::string WriteSyncterm(const std::vector<BbsEntry>& entries) {
  std::string out;
  for (const BbsEntry& e : entries) {
    if (!out.empty()) out += "\n";
    out += "[" + ShownText(e.name) + "]\n";
    out += "ConnectionType=" + std::string(KindText(e.kind).list_name) + "\n";
    out += "Address=" + ShownText(e.address) + "\n";
    // A modem entry is written without a port, and the lines below appear only where speed or
    // format differs from 115200 8N1.
    if (e.kind != ConnectionKind::kModem) out += "Port=" + std::to_string(e.port) + "\n";
    if (!e.user.empty()) out += "Username=" + e.user + "\n";
    if (e.baud != 115200) out += "BPSRate=" + std::to_string(e.baud) + "\n";
    if (e.data_bits != 8) out += "DataBits=" + std::to_string(e.data_bits) + "\n";
    if (e.stop_bits != 1) out += "StopBits=" + std::to_string(e.stop_bits) + "\n";
    if (e.parity != 'N') out += "Parity=" + ParityName(e.parity) + "\n";
  }
  return out;
}

std::string WriteCsv(const std::vector<BbsEntry>& entries) {
  // The user column only when an entry has a login, so plain lists keep
  // the four columns other programs read.
  const bool users = std::any_of(entries.begin(), entries.end(), [](const BbsEntry& e) { return !e.user.empty(); });
  std::string out = std::string(kCsvHeader) + (users ? ",user" : "") + "\n";
  for (const BbsEntry& e : entries) {
    // The modem's empty port column still has its comma, because a row is read back only with the
    // full number of fields.
    out += CsvField(ShownText(e.name)) + "," + CsvField(ShownText(e.address)) + "," +
           (e.kind == ConnectionKind::kModem ? "" : std::to_string(e.port)) + "," + KindText(e.kind).word;
    // Once the header has the user column every row needs it, so an entry without a login gets an
    // empty field.
    if (users) out += "," + CsvField(e.user);
    out += "\n";
  }
  return out;
}

}  // namespace dialer
