// A TCP call carrying line bytes, raw or as telnet.
#include "host/net_link.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/line_notice.h"
#include "host/machine_config.h"
#include "host/ssh_session.h"

namespace host {

NetLink::NetLink() : inbox_(kInboxBytes), outbox_(kOutboxBytes) {}
NetLink::~NetLink() = default;

void NetLink::Call(const std::string& host, uint16_t port, WireMode mode, uint64_t deadline_us,
                   const std::string& user) {
  HangUp();
  mode_ = mode;
  host_ = host;
  port_ = port;
  user_ = user;
  state_ = State::kCalling;
  connector_.Start(host, port, deadline_us, mode == WireMode::kRlogin);
  Service();
}

void NetLink::Accept(UniqueFd socket, WireMode mode) {
  HangUp();
  mode_ = mode;
  socket_ = std::move(socket);
  state_ = State::kConnected;
  Connected();
}

// The call is up: the protocol's opening, if it has one.
void NetLink::Connected() {
  scratch_wire_.clear();
  switch (mode_) {
    case WireMode::kTelnet:
      telnet_active_ = true;
      telnet_.Open(scratch_wire_);
      break;
    case WireMode::kRlogin:
      rlogin_.Open(LocalUserName(), user_, "ansi/38400", scratch_wire_);
      rlogin_.SetWindow(columns_, rows_, scratch_wire_);
      break;
    case WireMode::kSsh: {
      SshSettings settings;
      settings.host = host_;
      settings.port = port_;
      settings.user = user_.empty() ? LocalUserName() : user_;
      settings.ssh_dir = HomeDir() / ".ssh";
      settings.columns = columns_;
      settings.rows = rows_;
      ssh_ = std::make_unique<SshSession>(socket_.get(), std::move(settings));
      break;
    }
    default:
      break;
  }
  outbox_.Push(scratch_wire_.data(), scratch_wire_.size());
}

void NetLink::SetTerminalSize(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  if (ssh_) ssh_->SetTerminalSize(columns, rows);
  if (mode_ == WireMode::kRlogin && state_ == State::kConnected) {
    scratch_wire_.clear();
    rlogin_.SetWindow(columns, rows, scratch_wire_);
    outbox_.Push(scratch_wire_.data(), scratch_wire_.size());
  }
}

bool NetLink::TakingSecret() const { return ssh_ && ssh_->TakingSecret(); }

void NetLink::HangUp() {
  // What the UART already sent is on the wire: let it go before the close.
  if (state_ == State::kConnected && !outbox_.empty()) FlushOutbox();
  connector_.Cancel();
  ssh_.reset();
  socket_.reset();
  inbox_.clear();
  outbox_.clear();
  telnet_ = TelnetCodec();
  telnet_active_ = false;
  first_byte_seen_ = false;
  state_ = State::kIdle;
}

void NetLink::Drop(std::string why) {
  ssh_.reset();
  socket_.reset();
  outbox_.clear();
  error_ = std::move(why);
  state_ = State::kDropped;
}

void NetLink::Write(const uint8_t* data, size_t count) {
  if (state_ != State::kConnected) return;
  if (ssh_) {
    // Answers to the login's questions are taken as soon as they are typed.
    outbox_.Push(data, count);
    if (!ssh_->open() || outbox_.size() >= kBatchBytes || LineClockMicros() - last_flush_us_ >= kBatchMicros)
      FlushOutbox();
    return;
  }
  if (!telnet_active_) {
    outbox_.Push(data, count);
  } else {
    scratch_wire_.clear();
    telnet_.Encode(data, count, scratch_wire_);
    outbox_.Push(scratch_wire_.data(), scratch_wire_.size());
  }
  if (outbox_.size() >= kBatchBytes || LineClockMicros() - last_flush_us_ >= kBatchMicros) FlushOutbox();
}

void NetLink::FlushOutbox() {
  last_flush_us_ = LineClockMicros();
  if (ssh_) {
    ServiceSsh();
    return;
  }
  if (!FlushQueue(socket_.get(), outbox_)) Drop(ErrnoReason(errno));
}

// The SSH session does its own socket I/O: it takes the outbox and fills the inbox.
void NetLink::ServiceSsh() {
  ssh_->Service(outbox_, inbox_, reading_);
  if (ssh_->ended()) Drop(ssh_->reason());
}

uint64_t NetLink::NextDeadline() const {
  if (state_ == State::kCalling) return connector_.NextDeadline();
  if (state_ != State::kConnected) return 0;
  uint64_t deadline = 0;
  if (!outbox_.empty() && (!ssh_ || ssh_->open())) deadline = last_flush_us_ + kBatchMicros;
  if (ssh_) {
    uint64_t own = ssh_->NextDeadline();
    if (own != 0 && (deadline == 0 || own < deadline)) deadline = own;
  }
  return deadline;
}

int NetLink::PollFd() const {
  if (state_ == State::kCalling) return connector_.PollFd();
  // Nothing wanted (not reading, nothing to send): not polled at all, or a
  // reset connection would report POLLHUP over and over.
  if (state_ == State::kConnected && PollEvents() != 0) return socket_.get();
  return -1;
}

short NetLink::PollEvents() const {
  if (state_ == State::kCalling) return connector_.PollEvents();
  if (ssh_) return ssh_->PollEvents(reading_ && inbox_.space() >= 4096);
  short events = mode_ == WireMode::kRlogin ? POLLPRI : 0;
  // Stop reading while the inbox is nearly full: the far end then waits
  // (TCP flow control) instead of anything being lost.
  if (reading_ && inbox_.space() >= 4096) events |= POLLIN;
  if (!outbox_.empty()) events |= POLLOUT;
  return events;
}

int NetLink::RawSocket() const {
  bool raw = mode_ == WireMode::kRaw || mode_ == WireMode::kDetect;
  return state_ == State::kConnected && raw && !telnet_active_ ? socket_.get() : -1;
}

void NetLink::Service() {
  if (state_ == State::kCalling) {
    connector_.Service();
    switch (connector_.outcome()) {
      case CallOutcome::kPending:
        return;
      case CallOutcome::kConnected:
        socket_ = connector_.TakeSocket();
        state_ = State::kConnected;
        Connected();
        break;
      default:
        failure_ = connector_.outcome();
        error_ = connector_.error();
        state_ = State::kFailed;
        return;
    }
  }
  if (state_ != State::kConnected) return;
  if (ssh_) {
    last_flush_us_ = LineClockMicros();
    ServiceSsh();
    return;
  }
  FlushOutbox();
  if (state_ == State::kConnected) ReadSocket();
}

// rlogin servers send their control bytes as TCP urgent data.
void NetLink::ReadUrgent() {
  uint8_t control = 0;
  if (::recv(socket_.get(), &control, 1, MSG_OOB) != 1) return;
  scratch_wire_.clear();
  rlogin_.Control(control, scratch_wire_);
  outbox_.Push(scratch_wire_.data(), scratch_wire_.size());
  if (!FlushQueue(socket_.get(), outbox_)) Drop(ErrnoReason(errno));
}

void NetLink::ReadSocket() {
  if (mode_ == WireMode::kRlogin) ReadUrgent();
  uint8_t buffer[16384];
  // Telnet decoding never makes data longer, so reading no more than the
  // inbox has room for keeps every decoded byte.
  while (state_ == State::kConnected && reading_ && inbox_.space() >= 1024) {
    size_t want = std::min(sizeof buffer, inbox_.space());
    ssize_t n = ::recv(socket_.get(), buffer, want, 0);
    if (n == 0) {
      Drop("closed by the far end");
      return;
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) Drop(ErrnoReason(errno));
      return;
    }
    const uint8_t* data = buffer;
    size_t count = static_cast<size_t>(n);
    if (!first_byte_seen_) {
      first_byte_seen_ = true;
      if (mode_ == WireMode::kDetect && data[0] == telnet::kIac) {
        telnet_active_ = true;
        scratch_wire_.clear();
        telnet_.Open(scratch_wire_);
        outbox_.Push(scratch_wire_.data(), scratch_wire_.size());
      }
    }
    if (mode_ == WireMode::kRlogin) {
      scratch_data_.clear();
      rlogin_.Decode(data, count, scratch_data_);
      inbox_.Push(scratch_data_.data(), scratch_data_.size());
      continue;
    }
    if (!telnet_active_) {
      inbox_.Push(data, count);
      continue;
    }
    scratch_data_.clear();
    scratch_wire_.clear();
    telnet_.Decode(data, count, scratch_data_, scratch_wire_);
    inbox_.Push(scratch_data_.data(), scratch_data_.size());
    // Replies are at most one per three bytes received; if the outbox is
    // full (a server that floods negotiation and never reads) they are lost.
    outbox_.Push(scratch_wire_.data(), scratch_wire_.size());
    if (!FlushQueue(socket_.get(), outbox_)) {
      Drop(ErrnoReason(errno));
      return;
    }
  }
}

}  // namespace host
