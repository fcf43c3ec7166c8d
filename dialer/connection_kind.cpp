// The table of connection kinds.
#include "dialer/connection_kind.h"

#include <strings.h>

#include <string>

namespace dialer {
namespace {

constexpr ConnectionKindText kKinds[] = {
    {ConnectionKind::kTelnet, "Telnet", "telnet", "telnet://", 23, false},
    {ConnectionKind::kRlogin, "RLogin", "rlogin", "rlogin://", 513, true},
    {ConnectionKind::kSsh, "SSH", "ssh", "ssh://", 22, true},
    {ConnectionKind::kRaw, "Raw", "raw", "raw://", 0, false},
    {ConnectionKind::kModem, "Modem", "modem", "", 0, false},
};

bool SameText(std::string_view a, const char* b) {
  // strcasecmp needs a terminating zero, which a string_view does not promise, so the text is
  // copied first.
  const std::string s(a);
  return strcasecmp(s.c_str(), b) == 0;
}

}  // namespace

const ConnectionKindText& KindText(ConnectionKind kind) {
  for (const ConnectionKindText& k : kKinds)
    if (k.kind == kind) return k;
  // Reached only for a value that has no row; the Telnet row keeps the returned reference valid.
  return kKinds[0];
}

std::optional<ConnectionKind> KindNamed(std::string_view name) {
  // "SSH", "ssh" and "Ssh" all give kSsh; an empty name matches no row.
  for (const ConnectionKindText& k : kKinds)
    if (SameText(name, k.list_name) || SameText(name, k.word)) return k.kind;
  return std::nullopt;
}

}  // namespace dialer
