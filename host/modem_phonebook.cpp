// Phone book parsing and dial string interpretation.
#include "host/modem_phonebook.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace host {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

bool IsNumberPunctuation(char c) {
  return c == ' ' || c == '-' || c == '(' || c == ')' || c == '/' || c == '.';
}

std::string NormalNumber(std::string_view number) {
  std::string result;
  for (char c : number)
    if (!IsNumberPunctuation(c)) result += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

// Digits and what people put between them when dialling. A dot makes it an
// address ("10.0.0.5"), not a number.
bool LooksLikePhoneNumber(std::string_view s) {
  bool digit = false;
  for (char c : s) {
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '*' || c == '#')
      digit = true;
    else if (c == '.' || (!IsNumberPunctuation(c) && c != ',' && c != 'W' && c != 'w' && c != '@' && c != '!'))
      return false;
  }
  return digit;
}

}  // namespace

PhoneBook PhoneBook::Parse(std::string_view text, const std::string& source, std::vector<std::string>& errors) {
  PhoneBook book;
  std::istringstream in{std::string(text)};
  std::string raw;
  int line_number = 0;
  while (std::getline(in, raw)) {
    ++line_number;
    std::string_view line = raw;
    if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    line = Trim(line);
    if (line.empty()) continue;
    std::string where = source + ":" + std::to_string(line_number) + ": ";
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      errors.push_back(where + "expected 'number = host[:port] [telnet|raw]'");
      continue;
    }
    PhoneBookEntry entry;
    entry.number = std::string(Trim(line.substr(0, eq)));
    std::string_view rest = Trim(line.substr(eq + 1));
    std::string_view address = rest.substr(0, rest.find_first_of(" \t"));
    std::string_view mode = Trim(rest.substr(address.size()));
    if (NormalNumber(entry.number).empty()) {
      errors.push_back(where + "missing number");
      continue;
    }
    auto target = ParseHostPort(address, 23);
    if (!target) {
      errors.push_back(where + "bad address '" + std::string(address) + "' (expected host[:port])");
      continue;
    }
    entry.target = *target;
    if (mode == "telnet") {
      entry.mode = WireMode::kTelnet;
    } else if (mode == "raw") {
      entry.mode = WireMode::kRaw;
    } else if (!mode.empty()) {
      errors.push_back(where + "unknown protocol '" + std::string(mode) + "' (telnet or raw)");
      continue;
    }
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

const PhoneBookEntry* PhoneBook::Find(std::string_view number) const {
  std::string key = NormalNumber(number);
  for (const PhoneBookEntry& entry : entries_)
    if (NormalNumber(entry.number) == key) return &entry;
  return nullptr;
}

DialTarget ParseDialString(std::string_view dial, const PhoneBook& book) {
  DialTarget result;
  dial = Trim(dial);
  if (!dial.empty() && (dial.front() == 'T' || dial.front() == 't' || dial.front() == 'P' || dial.front() == 'p'))
    dial.remove_prefix(1);
  dial = Trim(dial);
  if (!dial.empty() && dial.back() == ';') dial = Trim(dial.substr(0, dial.size() - 1));
  if (dial.empty()) return result;
  if (const PhoneBookEntry* entry = book.Find(dial)) {
    result.kind = DialTarget::Kind::kCall;
    result.target = entry->target;
    result.mode = entry->mode;
    return result;
  }
  if (LooksLikePhoneNumber(dial)) {
    result.kind = DialTarget::Kind::kUnknownNumber;
    return result;
  }
  if (dial.find_first_of(" \t") != std::string_view::npos) return result;
  auto target = ParseHostPort(dial, 23);
  if (!target) return result;
  result.kind = DialTarget::Kind::kCall;
  result.target = *target;
  return result;
}

}  // namespace host
