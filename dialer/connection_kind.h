// The kinds of connection a BBS list names, and every text that stands for
// one: the name in a syncterm.lst ("ConnectionType = SSH"), the word in a
// CSV list and in a line of the virtual modem's phone book ("ssh"), the URL
// scheme of a dial string ("ssh://"), and the port a kind takes by default.
// This table is the only place these texts are spelled.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace dialer {

enum class ConnectionKind { kTelnet, kRlogin, kSsh, kRaw, kModem };

struct ConnectionKindText {
  ConnectionKind kind;
  const char* list_name;     // syncterm.lst ConnectionType
  const char* word;          // CSV kind, phone-book word
  const char* url_scheme;    // dial-string prefix of the URL form ("" = none)
  uint16_t default_port;     // 0: the kind has none
  bool carries_user;         // the phone-book line names the user after the word
};

const ConnectionKindText& KindText(ConnectionKind kind);
// Either text of a kind (list name or word), in any case; nothing for an
// unknown one.
std::optional<ConnectionKind> KindNamed(std::string_view name);

}  // namespace dialer
