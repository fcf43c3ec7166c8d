// Direct TCP and telnet lines.
#include "host/tcp_line.h"

namespace host {

namespace {
const char* KindName(WireMode mode) {
  switch (mode) {
    case WireMode::kTelnet: return "telnet";
    case WireMode::kRlogin: return "rlogin";
    case WireMode::kSsh: return "ssh";
    default: return "tcp";
  }
}
}  // namespace

TcpLine::TcpLine(HostPort target, WireMode mode, std::string user)
    : target_(std::move(target)), mode_(mode), user_(std::move(user)) {
  description_ = std::string(KindName(mode)) + " " + (user_.empty() ? "" : user_ + "@") + target_.host + ":" +
                 std::to_string(target_.port);
}

void TcpLine::SetControl(bool dtr, bool /*rts*/) {
  if (dtr == dtr_) return;
  dtr_ = dtr;
  if (dtr)
    link_.Call(target_.host, target_.port, mode_, LineClockMicros() + kCallTimeoutMicros, user_);
  else
    link_.HangUp();
}

pc::ModemLines TcpLine::Status() const {
  pc::ModemLines lines;
  lines.dsr = true;
  lines.cts = link_.ClearToSend();
  // After the far end hangs up, carrier stays until what it sent before has
  // been taken, as a modem's carrier outlasts the bytes already on the wire.
  lines.dcd = link_.state() == NetLink::State::kConnected ||
              (link_.state() == NetLink::State::kDropped && link_.Available() > 0);
  return lines;
}

void TcpLine::Service(short /*revents*/) { link_.Service(); }

}  // namespace host
