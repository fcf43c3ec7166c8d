// The virtual modem's phone book and dial strings. The phone book (named by
// `phonebook` in machine.cfg) has one entry a line:
//
//     number = host[:port] [telnet|raw]
//
// with "#" starting a comment. Numbers match the dialled number with
// spaces, "-", "(", ")", "/" and "." ignored, so "555-1234" and "5551234"
// are the same. Without a port, 23. "telnet" or "raw" forces the call's
// protocol; by default it is detected from the first byte the far end sends.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/line_io.h"
#include "host/net_link.h"

namespace host {

struct PhoneBookEntry {
  std::string number;  // as written
  HostPort target;
  WireMode mode = WireMode::kDetect;
};

class PhoneBook {
 public:
  // Parses text; bad lines give messages "source:line: ..." in errors.
  static PhoneBook Parse(std::string_view text, const std::string& source, std::vector<std::string>& errors);
  // Reads a file; a file that cannot be read is one error.
  static PhoneBook Load(const std::filesystem::path& path, std::vector<std::string>& errors);

  const PhoneBookEntry* Find(std::string_view number) const;
  const std::vector<PhoneBookEntry>& entries() const { return entries_; }

 private:
  std::vector<PhoneBookEntry> entries_;
};

// What a dial string asks for.
struct DialTarget {
  enum class Kind { kCall, kUnknownNumber, kInvalid } kind = Kind::kInvalid;
  HostPort target;
  WireMode mode = WireMode::kDetect;
};

// The dial string is what follows ATD: an optional T or P (tone or pulse,
// no difference here), then a phone-book number or host[:port]; a trailing
// ";" is ignored. A string of digits and dialling punctuation that is not in
// the book is an unknown number.
DialTarget ParseDialString(std::string_view dial, const PhoneBook& book);

}  // namespace host
