// Direct TCP and telnet lines.
#include "host/tcp_line.h"

namespace host {

TcpLine::TcpLine(HostPort target, WireMode mode) : target_(std::move(target)), mode_(mode) {
  description_ = (mode == WireMode::kTelnet ? "telnet " : "tcp ") + target_.host + ":" +
                 std::to_string(target_.port);
}

void TcpLine::SetControl(bool dtr, bool /*rts*/) {
  if (dtr == dtr_) return;
  dtr_ = dtr;
  if (dtr)
    link_.Call(target_.host, target_.port, mode_, LineClockMicros() + kCallTimeoutMicros);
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
