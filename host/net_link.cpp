// A TCP call carrying line bytes, raw or as telnet.
#include "host/net_link.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/line_notice.h"

namespace host {

NetLink::NetLink() : inbox_(kInboxBytes), outbox_(kOutboxBytes) {}

void NetLink::Call(const std::string& host, uint16_t port, WireMode mode, uint64_t deadline_us) {
  HangUp();
  mode_ = mode;
  state_ = State::kCalling;
  connector_.Start(host, port, deadline_us);
  Service();
}

void NetLink::HangUp() {
  // What the UART already sent is on the wire: let it go before the close.
  if (state_ == State::kConnected && !outbox_.empty()) FlushOutbox();
  connector_.Cancel();
  socket_.reset();
  inbox_.clear();
  outbox_.clear();
  telnet_ = TelnetCodec();
  telnet_active_ = false;
  first_byte_seen_ = false;
  state_ = State::kIdle;
}

void NetLink::Drop(std::string why) {
  socket_.reset();
  outbox_.clear();
  error_ = std::move(why);
  state_ = State::kDropped;
}

void NetLink::Write(const uint8_t* data, size_t count) {
  if (state_ != State::kConnected) return;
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
  if (!FlushQueue(socket_.get(), outbox_)) Drop(ErrnoReason(errno));
}

uint64_t NetLink::NextDeadline() const {
  if (state_ == State::kCalling) return connector_.NextDeadline();
  if (state_ == State::kConnected && !outbox_.empty()) return last_flush_us_ + kBatchMicros;
  return 0;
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
  short events = 0;
  // Stop reading while the inbox is nearly full: the far end then waits
  // (TCP flow control) instead of anything being lost.
  if (reading_ && inbox_.space() >= 4096) events |= POLLIN;
  if (!outbox_.empty()) events |= POLLOUT;
  return events;
}

int NetLink::RawSocket() const {
  return state_ == State::kConnected && !telnet_active_ ? socket_.get() : -1;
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
        if (mode_ == WireMode::kTelnet) {
          telnet_active_ = true;
          scratch_wire_.clear();
          telnet_.Open(scratch_wire_);
          outbox_.Push(scratch_wire_.data(), scratch_wire_.size());
        }
        break;
      default:
        failure_ = connector_.outcome();
        error_ = connector_.error();
        state_ = State::kFailed;
        return;
    }
  }
  if (state_ != State::kConnected) return;
  FlushOutbox();
  if (state_ == State::kConnected) ReadSocket();
}

void NetLink::ReadSocket() {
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
