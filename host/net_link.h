// One TCP call as a line: places it (NetConnector), or takes one that was
// answered, then carries bytes both ways through bounded queues: raw,
// through the telnet codec, the rlogin protocol or an SSH session. In
// kDetect mode the call starts raw and turns to telnet when the first byte
// from the far end is IAC, as telnet servers open with negotiation. Over
// rlogin and SSH the call is connected (carrier up) from the TCP connection
// on, so the handshake's questions and the login run as a BBS's own login
// would; the session's end drops the call.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/line_io.h"
#include "host/net_connector.h"
#include "host/rlogin_codec.h"
#include "host/telnet_codec.h"

namespace host {

enum class WireMode { kRaw, kTelnet, kDetect, kRlogin, kSsh };

class SshSession;

class NetLink {
 public:
  enum class State { kIdle, kCalling, kConnected, kFailed, kDropped };

  static constexpr size_t kInboxBytes = 64 * 1024;
  static constexpr size_t kOutboxBytes = 256 * 1024;
  // Above this much unsent data the line reports "not clear to send".
  static constexpr size_t kOutboxHighWater = 64 * 1024;

  NetLink();
  ~NetLink();

  // user: the remote user for rlogin and SSH (SSH: empty = the local login name).
  void Call(const std::string& host, uint16_t port, WireMode mode, uint64_t deadline_us,
            const std::string& user = "");
  // A call that came in (answer mode): connected at once.
  void Accept(UniqueFd socket, WireMode mode);
  void HangUp();  // back to kIdle, the socket closed

  State state() const { return state_; }
  CallOutcome failure() const { return failure_; }
  // Why the call failed or ended ("connection refused", "closed by the far end").
  const std::string& error() const { return error_; }
  bool telnet_active() const { return telnet_active_; }
  const TelnetCodec& telnet() const { return telnet_; }

  // The terminal's size, for the far end's pty (SSH) or window (rlogin).
  void SetTerminalSize(int columns, int rows);
  // True while the far end's login takes a secret answer (SSH passwords).
  bool TakingSecret() const;

  // Off while the terminal holds the far end (RTS low): the socket is not
  // read, so TCP's own flow control stops the far end; nothing is lost.
  void SetReading(bool on) { reading_ = on; }

  // Decoded bytes from the far end.
  size_t Read(uint8_t* out, size_t max) { return inbox_.Pop(out, max); }
  size_t Available() const { return inbox_.size(); }
  // Bytes for the far end; what does not fit the outbox is dropped (the
  // line reports not clear to send well before that).
  void Write(const uint8_t* data, size_t count);
  bool ClearToSend() const { return outbox_.size() < kOutboxHighWater; }

  int PollFd() const;
  short PollEvents() const;
  void Service();
  uint64_t NextDeadline() const;
  // The socket itself, for a child program, while the call is raw.
  int RawSocket() const;

 private:
  void Connected();
  void ReadSocket();
  void ReadUrgent();
  void ServiceSsh();
  void Drop(std::string why);

  State state_ = State::kIdle;
  WireMode mode_ = WireMode::kRaw;
  bool telnet_active_ = false;
  bool first_byte_seen_ = false;
  bool reading_ = true;
  CallOutcome failure_ = CallOutcome::kConnected;
  std::string error_;
  NetConnector connector_;
  UniqueFd socket_;
  TelnetCodec telnet_;
  RloginCodec rlogin_;
  std::unique_ptr<SshSession> ssh_;
  std::string host_, user_;
  uint16_t port_ = 0;
  int columns_ = 80, rows_ = 25;
  ByteQueue inbox_;
  ByteQueue outbox_;
  std::vector<uint8_t> scratch_data_, scratch_wire_;
  // The UART hands bytes over one at a time; they go out together once a
  // batch is full or a little time has passed, not one system call each.
  static constexpr size_t kBatchBytes = 4096;
  static constexpr uint64_t kBatchMicros = 1000;
  uint64_t last_flush_us_ = 0;
  void FlushOutbox();
};

}  // namespace host
