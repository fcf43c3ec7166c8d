// The virtual modem's phone book and dial strings. The phone book (named by
// `phonebook` in machine.cfg) has one entry a line:
//
//     number = host[:port] [telnet|raw|ssh USER|rlogin USER]
//
// with "#" starting a comment. Numbers match the dialled number with
// spaces, "-", "(", ")", "/" and "." ignored, so "555-1234" and "5551234"
// are the same. The kind word forces the call's protocol; by default it is
// detected from the first byte the far end sends (telnet or raw). ssh may
// name the remote user (else the local login name), rlogin must. Without a
// port: 22 for ssh, 513 for rlogin, 23 otherwise.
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
  std::string user;  // ssh and rlogin
};

// The port a kind of call uses when none is given.
uint16_t DefaultPort(WireMode mode);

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
  std::string user;
};

// The dial string is what follows ATD: an optional T or P (tone or pulse,
// no difference here), then a phone-book number, host[:port] or a URL:
// ssh://[user@]host[:port], rlogin://user@host[:port], telnet://host[:port]
// or raw://host[:port] (a "/" may end it); a trailing ";" is ignored. A
// string of digits and dialling punctuation that is not in the book is an
// unknown number; a URL that does not parse is invalid.
DialTarget ParseDialString(std::string_view dial, const PhoneBook& book);

}  // namespace host
