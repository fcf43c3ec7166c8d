// The `tcp:HOST:PORT`, `telnet:HOST:PORT`, `rlogin:USER@HOST[:PORT]` and
// `ssh:[USER@]HOST[:PORT]` lines: a direct call to one remote system.
// Raising DTR places the call, dropping DTR ends it; carrier (DCD) is up
// exactly while the call is connected (for rlogin and SSH from the TCP
// connection to the session's end). The call is placed again on the next
// rise of DTR after it ended. A call that fails or that the far end ends is
// followed by one NO CARRIER line (LineNotice). While RTS is low nothing is
// delivered and the socket is not read.
#pragma once
#include <string>

#include "host/line_io.h"
#include "host/line_notice.h"
#include "host/net_link.h"
#include "platform/line.h"

namespace host {

class TcpLine : public pc::LineBackend {
 public:
  static constexpr uint64_t kCallTimeoutMicros = 30'000'000;

  TcpLine(HostPort target, WireMode mode, std::string user = "");

  size_t Receive(uint8_t* buffer, size_t max) override;
  void Transmit(const uint8_t* data, size_t count) override { link_.Write(data, count); }
  void SetControl(bool dtr, bool rts) override;
  pc::ModemLines Status() const override;
  int PollFd() const override { return link_.PollFd(); }
  short PollEvents() const override { return link_.PollEvents(); }
  void Service(short revents) override;
  uint64_t NextDeadline() const override { return link_.NextDeadline(); }
  int DirectChildFd() const override { return link_.RawSocket(); }
  const char* Describe() const override { return description_.c_str(); }
  void SetTerminalSize(int columns, int rows) override { link_.SetTerminalSize(columns, rows); }
  bool TakingSecret() const override { return link_.TakingSecret(); }

  const NetLink& link() const { return link_; }

 private:
  void NoteOutcome();

  HostPort target_;
  WireMode mode_;
  std::string user_;
  std::string description_;
  NetLink link_;
  LineNotice notice_;
  bool dtr_ = false;
  bool rts_ = false;
};

}  // namespace host
