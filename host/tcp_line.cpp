// Direct TCP, telnet, rlogin and SSH lines.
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

// The line as machine.cfg spells it: "ssh:sysop@bbs.example.org:22".
std::string LineName(const HostPort& target, WireMode mode, const std::string& user) {
  std::string host = target.host.find(':') != std::string::npos ? "[" + target.host + "]" : target.host;
  return std::string(KindName(mode)) + ":" + (user.empty() ? "" : user + "@") + host + ":" +
         std::to_string(target.port);
}

}  // namespace

TcpLine::TcpLine(HostPort target, WireMode mode, std::string user)
    : target_(std::move(target)),
      mode_(mode),
      user_(std::move(user)),
      notice_(LineName(target_, mode_, user_)) {
  description_ = std::string(KindName(mode)) + " " + (user_.empty() ? "" : user_ + "@") + target_.host + ":" +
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
    link_.Call(target_.host, target_.port, mode_, LineClockMicros() + kCallTimeoutMicros, user_);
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
