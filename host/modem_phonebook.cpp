// Phone book parsing and dial string interpretation.
#include "host/modem_phonebook.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>
#include <sstream>

namespace host {

namespace {

// Strips every isspace character, not just blanks and tabs, so the '\r' that std::getline leaves
// on a CRLF line goes too. The result is a view into the caller's text and lives no longer than
// that text.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

bool IsNumberPunctuation(char c) {
  return c == ' ' || c == '-' || c == '(' || c == ')' || c == '/' || c == '.';
}

// Both sides of a lookup pass through here, so letters match in either case: "(555) 12-34" becomes
// "5551234" and "My-BBS" becomes "mybbs". Punctuation alone gives an empty string.
std::string NormalNumber(std::string_view number) {
  std::string result;
  for (char c : number)
    if (!IsNumberPunctuation(c)) result += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

// Digits and what people put between them when dialling. A dot makes it an
// address ("10.0.0.5"), not a number.
bool LooksLikePhoneNumber(std::string_view s) {
  // At least one digit, '*' or '#' is required, so "w" or "-" alone is not taken for a number.
  bool digit = false;
  for (char c : s) {
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '*' || c == '#')
      digit = true;
    else if (c == '.' || (!IsNumberPunctuation(c) && c != ',' && c != 'W' && c != 'w' && c != '@' && c != '!'))
      return false;
  }
  return digit;
}

struct KindWord {
  const char* word;
  WireMode mode;
};
// FindKind returns pointers into this table. kDetect has no word here, as it is what an entry
// without a kind word keeps.
constexpr KindWord kKinds[] = {
    {"telnet", WireMode::kTelnet}, {"raw", WireMode::kRaw}, {"ssh", WireMode::kSsh}, {"rlogin", WireMode::kRlogin}};

const KindWord* FindKind(std::string_view word) {
  std::string lower;
  for (char c : word) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const KindWord& k : kKinds)
    if (lower == k.word) return &k;
  return nullptr;
}

bool TakesUser(WireMode mode) { return mode == WireMode::kSsh || mode == WireMode::kRlogin; }

// "kind://[user@]host[:port][/]"; empty when the scheme is not one of the
// kinds; kind kInvalid when it is but the rest does not parse.
std::optional<DialTarget> ParseUrl(std::string_view dial) {
  size_t colon = dial.find("://");
  if (colon == std::string_view::npos) return std::nullopt;
  const KindWord* kind = FindKind(dial.substr(0, colon));
  if (!kind) return std::nullopt;
  // Starts out as kInvalid, so the early returns below report a bad URL, while nullopt lets the
  // caller try other readings.
  DialTarget result;
  std::string_view rest = dial.substr(colon + 3);
  // Only one closing slash is dropped; a path, or a second slash, is refused below.
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  auto target = ParseUserHostPort(rest, DefaultPort(kind->mode));
  if (!target || rest.find_first_of(" \t/") != std::string_view::npos) return result;
  // rlogin must have a user, ssh may have one, and telnet and raw must not.
  if (TakesUser(kind->mode) ? (kind->mode == WireMode::kRlogin && target->user.empty()) : !target->user.empty())
    return result;
  result.kind = DialTarget::Kind::kCall;
  result.target = target->address;
  result.mode = kind->mode;
  result.user = target->user;
  return result;
}

}  // namespace

uint16_t DefaultPort(WireMode mode) {
  switch (mode) {
    case WireMode::kSsh: return 22;
    case WireMode::kRlogin: return 513;
    default: return 23;
  }
}

PhoneBook PhoneBook::Parse(std::string_view text, const std::string& source, std::vector<std::string>& errors) {
  PhoneBook book;
  std::istringstream in{std::string(text)};
  std::string raw;
  int line_number = 0;
  while (std::getline(in, raw)) {
    // Counted before blank and comment lines are skipped, so messages give the line's place in the
    // source.
    ++line_number;
    std::string_view line = raw;
    if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    line = Trim(line);
    if (line.empty()) continue;
    std::string where = source + ":" + std::to_string(line_number) + ": ";
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      errors.push_back(where + "expected 'number = host[:port] [telnet|raw|ssh USER|rlogin USER]'");
      continue;
    }
    PhoneBookEntry entry;
    entry.number = std::string(Trim(line.substr(0, eq)));
    std::vector<std::string_view> words;
    // Each pass starts on a non-blank character, so a word is never empty and the loop always
    // advances. For the last word find_first_of gives npos, which std::min cuts to the remaining
    // length. The words are views into raw, valid only until the next getline.
    for (std::string_view rest = Trim(line.substr(eq + 1)); !rest.empty(); rest = Trim(rest)) {
      size_t end = std::min(rest.find_first_of(" \t"), rest.size());
      words.push_back(rest.substr(0, end));
      rest.remove_prefix(end);
    }
    // An empty key would match any dialled text made only of punctuation, so such a number is
    // refused.
    if (NormalNumber(entry.number).empty()) {
      errors.push_back(where + "missing number");
      continue;
    }
    if (words.empty()) {
      errors.push_back(where + "bad address '' (expected host[:port])");
      continue;
    }
    const KindWord* kind = words.size() > 1 ? FindKind(words[1]) : nullptr;
    if (words.size() > 1 && !kind) {
      errors.push_back(where + "unknown protocol '" + std::string(words[1]) + "' (telnet, raw, ssh or rlogin)");
      continue;
    }
    // The mode must be set before the address is parsed, because it picks the default port: "host
    // ssh" gets 22, "host" alone 23.
    if (kind) entry.mode = kind->mode;
    auto target = ParseHostPort(words[0], DefaultPort(entry.mode));
    if (!target) {
      errors.push_back(where + "bad address '" + std::string(words[0]) + "' (expected host[:port])");
      continue;
    }
    entry.target = *target;
    if (words.size() > 2) {
      // The user is checked by parsing it as part of a made-up address, such as "joe@x"; only
      // success matters, and the host and port 1 are thrown away.
      auto user = ParseUserHostPort(std::string(words[2]) + "@x", 1);
      if (!TakesUser(entry.mode) || words.size() > 3 || !user) {
        errors.push_back(where + "unexpected '" + std::string(words[2]) + "' (only ssh and rlogin take a user)");
        continue;
      }
      entry.user = std::string(words[2]);
    }
    if (entry.mode == WireMode::kRlogin && entry.user.empty()) {
      errors.push_back(where + "rlogin needs the remote user ('rlogin USER')");
      continue;
    }
    // Only lines that passed every check get here; a bad line costs its own entry and no other.
    // Duplicate numbers are all kept.
    book.entries_.push_back(std::move(entry));
  }
  return book;
}

PhoneBook PhoneBook::Load(const std::filesystem::path& path, std::vector<std::string>& errors) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    errors.push_back("cannot read phone book " + path.string());
    return {};
  }
  std::ostringstream text;
  text << file.rdbuf();
  return Parse(text.str(), path.string(), errors);
}

// Returns the first match in book order, so the earlier of two equal numbers wins. The pointer
// refers into entries_ and must not outlive the book.
const PhoneBookEntry* PhoneBook::Find(std::string_view number) const {
  std::string key = NormalNumber(number);
  for (const PhoneBookEntry& entry : entries_)
    if (NormalNumber(entry.number) == key) return &entry;
  return nullptr;
}

DialTarget ParseDialString(std::string_view dial, const PhoneBook& book) {
  DialTarget result;
  dial = Trim(dial);
  if (!dial.empty() && dial.back() == ';') dial = Trim(dial.substr(0, dial.size() - 1));
  // "telnet://" begins with a T of its own: a URL is read before the tone or pulse letter.
  if (auto url = ParseUrl(dial)) return *url;
  // Exactly one letter goes, whatever follows: "T555-1234" leaves "555-1234", and "Tpine" leaves
  // "pine".
  if (!dial.empty() && (dial.front() == 'T' || dial.front() == 't' || dial.front() == 'P' || dial.front() == 'p'))
    dial.remove_prefix(1);
  dial = Trim(dial);
  if (auto url = ParseUrl(dial)) return *url;
  if (dial.find("://") != std::string_view::npos) return result;  // a URL of no kind known here
  if (dial.empty()) return result;
  // The book is asked before the text is judged as a number or a host, so an entry can stand for
  // either.
  if (const PhoneBookEntry* entry = book.Find(dial)) {
    result.kind = DialTarget::Kind::kCall;
    result.target = entry->target;
    result.mode = entry->mode;
    result.user = entry->user;
    return result;
  }
  // Must come before the host parse, or an unlisted number could be tried as a host name.
  if (LooksLikePhoneNumber(dial)) {
    result.kind = DialTarget::Kind::kUnknownNumber;
    return result;
  }
  if (dial.find_first_of(" \t") != std::string_view::npos) return result;
  // The mode stays kDetect here, since a bare host[:port] names no protocol.
  auto target = ParseHostPort(dial, 23);
  if (!target) return result;
  result.kind = DialTarget::Kind::kCall;
  result.target = *target;
  return result;
}

}  // namespace host
