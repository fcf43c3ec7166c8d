// Direct TCP and telnet lines.
#include "host/tcp_line.h"

namespace host {

namespace {

std::string LineName(const HostPort& target, WireMode mode) {
  std::string host = target.host.find(':') != std::string::npos ? "[" + target.host + "]" : target.host;
  return (mode == WireMode::kTelnet ? "telnet:" : "tcp:") + host + ":" + std::to_string(target.port);
}

}  // namespace

TcpLine::TcpLine(HostPort target, WireMode mode)
    : target_(std::move(target)), mode_(mode), notice_(LineName(target_, mode_)) {
  description_ = (mode == WireMode::kTelnet ? "telnet " : "tcp ") + target_.host + ":" +
                 std::to_string(target_.port);
  link_.SetReading(false);
}

size_t TcpLine::Receive(uint8_t* buffer, size_t max) {
  if (!rts_) return 0;
  size_t n = link_.Read(buffer, max);
  // The notice follows the last byte the far end sent.
  if (n < max) n += notice_.Take(buffer + n, max - n);
  return n;
}

void TcpLine::SetControl(bool dtr, bool rts) {
  rts_ = rts;
  link_.SetReading(rts);
  if (dtr == dtr_) return;
  dtr_ = dtr;
  if (dtr) {
    notice_.NewAttempt();
    link_.Call(target_.host, target_.port, mode_, LineClockMicros() + kCallTimeoutMicros);
    NoteOutcome();
  } else {
    link_.HangUp();
  }
}

void TcpLine::NoteOutcome() {
  if (link_.state() == NetLink::State::kFailed || link_.state() == NetLink::State::kDropped)
    notice_.Report(link_.error());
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

void TcpLine::Service(short /*revents*/) {
  link_.Service();
  NoteOutcome();
}

}  // namespace host
