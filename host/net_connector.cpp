// Non-blocking outgoing calls: threaded name lookup, then connect() on each
// address in turn until one answers.
#include "host/net_connector.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "host/line_notice.h"

namespace host {

// Shared between the connector and its lookup thread; whoever lets go last
// frees it, so an abandoned lookup never touches a destroyed connector.
struct NetConnector::Lookup {
  std::mutex mutex;
  bool done = false;
  int gai_error = 0;
  std::vector<sockaddr_storage> addresses;
  std::vector<socklen_t> lengths;
  UniqueFd event;
};

namespace {

int ResolveInto(const std::string& host, uint16_t port, int flags, std::vector<sockaddr_storage>& out,
                std::vector<socklen_t>& lengths) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = flags | AI_NUMERICSERV;
  addrinfo* list = nullptr;
  std::string service = std::to_string(port);
  int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
  if (rc != 0) return rc;
  for (addrinfo* ai = list; ai; ai = ai->ai_next) {
    sockaddr_storage ss{};
    std::memcpy(&ss, ai->ai_addr, ai->ai_addrlen);
    out.push_back(ss);
    lengths.push_back(ai->ai_addrlen);
  }
  freeaddrinfo(list);
  return 0;
}

CallOutcome OutcomeOfErrno(int err) {
  switch (err) {
    case ECONNREFUSED:
    case ECONNRESET:
      return CallOutcome::kRefused;
    case ETIMEDOUT:
      return CallOutcome::kTimedOut;
    default:
      return CallOutcome::kUnreachable;
  }
}

}  // namespace

NetConnector::NetConnector() = default;
NetConnector::~NetConnector() = default;

void NetConnector::Start(const std::string& host, uint16_t port, uint64_t deadline_us, bool rlogin) {
  Cancel();
  host_ = host;
  port_ = port;
  rlogin_ = rlogin;
  reserved_source_port_ = rlogin;
  next_reserved_port_ = 1023;
  deadline_us_ = deadline_us;
  outcome_ = CallOutcome::kPending;
  error_.clear();
  best_failure_ = CallOutcome::kUnreachable;

  std::vector<sockaddr_storage> addresses;
  std::vector<socklen_t> lengths;
  if (ResolveInto(host, port, AI_NUMERICHOST, addresses, lengths) == 0) {
    BeginConnects(std::move(addresses), std::move(lengths));
    return;
  }
  auto lookup = std::make_shared<Lookup>();
  lookup->event.reset(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  if (!lookup->event) {
    Fail(CallOutcome::kUnreachable, "eventfd: " + ErrnoReason(errno));
    return;
  }
  lookup_ = lookup;
  std::thread([lookup, host, port] {
    std::vector<sockaddr_storage> found;
    std::vector<socklen_t> found_lengths;
    int rc = ResolveInto(host, port, AI_ADDRCONFIG, found, found_lengths);
    std::lock_guard<std::mutex> lock(lookup->mutex);
    lookup->gai_error = rc;
    lookup->addresses = std::move(found);
    lookup->lengths = std::move(found_lengths);
    lookup->done = true;
    uint64_t one = 1;
    ssize_t ignored = write(lookup->event.get(), &one, sizeof one);
    (void)ignored;
  }).detach();
}

void NetConnector::Cancel() {
  lookup_.reset();
  socket_.reset();
  addresses_.clear();
  lengths_.clear();
  if (outcome_ == CallOutcome::kPending) outcome_ = CallOutcome::kTimedOut;
}

// Of several addresses that failed, the one that got furthest tells the
// story: a refusal means the far end was reached, a timeout that a route existed.
void NetConnector::NoteFailure(CallOutcome failure) {
  if (failure == CallOutcome::kRefused || (failure == CallOutcome::kTimedOut && best_failure_ != CallOutcome::kRefused))
    best_failure_ = failure;
}

void NetConnector::Fail(CallOutcome outcome, std::string error) {
  lookup_.reset();
  socket_.reset();
  outcome_ = outcome;
  error_ = std::move(error);
}

void NetConnector::BeginConnects(std::vector<sockaddr_storage> addresses, std::vector<socklen_t> lengths) {
  addresses_ = std::move(addresses);
  lengths_ = std::move(lengths);
  next_address_ = 0;
  if (addresses_.empty()) {
    Fail(CallOutcome::kNoSuchHost, "unknown host");
    return;
  }
  TryNextAddress();
}

// Binds the first free port from 1023 down; a program without the right
// to bind one calls from any port instead.
void NetConnector::BindReservedPort(int fd, int family) {
  while (reserved_source_port_ && next_reserved_port_ >= 512) {
    sockaddr_storage local{};
    socklen_t length = 0;
    uint16_t port = htons(next_reserved_port_--);
    if (family == AF_INET6) {
      auto* v6 = reinterpret_cast<sockaddr_in6*>(&local);
      v6->sin6_family = AF_INET6;
      v6->sin6_addr = in6addr_any;
      v6->sin6_port = port;
      length = sizeof *v6;
    } else {
      auto* v4 = reinterpret_cast<sockaddr_in*>(&local);
      v4->sin_family = AF_INET;
      v4->sin_addr.s_addr = htonl(INADDR_ANY);
      v4->sin_port = port;
      length = sizeof *v4;
    }
    if (bind(fd, reinterpret_cast<const sockaddr*>(&local), length) == 0) return;
    if (errno != EADDRINUSE) reserved_source_port_ = false;  // EACCES: not allowed
  }
}

void NetConnector::TryNextAddress() {
  while (next_address_ < addresses_.size()) {
    const sockaddr_storage& address = addresses_[next_address_];
    socklen_t length = lengths_[next_address_];
    ++next_address_;
    UniqueFd fd(socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd) continue;
    int one = 1;
    setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (reserved_source_port_) BindReservedPort(fd.get(), address.ss_family);
    // Urgent data stays in the stream, where it was sent: a telnet server's
    // Synch ("IAC DM" sent urgent, as telnetd does when a program's output
    // is flushed) then reaches the codec whole instead of leaving a bare DM
    // byte behind as data, and a raw line loses no byte. rlogin's control
    // bytes are read apart.
    if (!rlogin_) setsockopt(fd.get(), SOL_SOCKET, SO_OOBINLINE, &one, sizeof one);
    int rc = connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), length);
    if (rc != 0 && errno == EADDRNOTAVAIL && reserved_source_port_ && next_reserved_port_ >= 512) {
      --next_address_;  // that source port is taken towards this address: the next one
      continue;
    }
    if (rc == 0) {
      socket_ = std::move(fd);
      outcome_ = CallOutcome::kConnected;
      return;
    }
    if (errno == EINPROGRESS) {
      socket_ = std::move(fd);
      return;
    }
    NoteFailure(OutcomeOfErrno(errno));
    error_ = ErrnoReason(errno);
  }
  Fail(best_failure_, error_);
}

int NetConnector::PollFd() const {
  if (outcome_ != CallOutcome::kPending) return -1;
  if (lookup_) return lookup_->event.get();
  return socket_.get();
}

short NetConnector::PollEvents() const { return lookup_ ? POLLIN : POLLOUT; }

void NetConnector::Service() {
  if (outcome_ != CallOutcome::kPending) return;
  if (lookup_) {
    std::vector<sockaddr_storage> addresses;
    std::vector<socklen_t> lengths;
    int gai_error = 0;
    {
      std::lock_guard<std::mutex> lock(lookup_->mutex);
      if (!lookup_->done) {
        if (LineClockMicros() >= deadline_us_) Fail(CallOutcome::kTimedOut, "name lookup timed out");
        return;
      }
      gai_error = lookup_->gai_error;
      addresses = std::move(lookup_->addresses);
      lengths = std::move(lookup_->lengths);
    }
    lookup_.reset();
    if (gai_error != 0) {
      CallOutcome outcome = (gai_error == EAI_AGAIN || gai_error == EAI_SYSTEM) ? CallOutcome::kUnreachable
                                                                                : CallOutcome::kNoSuchHost;
      std::string reason = outcome == CallOutcome::kNoSuchHost ? "unknown host" : gai_strerror(gai_error);
      if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
      Fail(outcome, reason);
      return;
    }
    BeginConnects(std::move(addresses), std::move(lengths));
    return;
  }
  pollfd pfd{socket_.get(), POLLOUT, 0};
  if (poll(&pfd, 1, 0) > 0) {
    int err = 0;
    socklen_t len = sizeof err;
    getsockopt(socket_.get(), SOL_SOCKET, SO_ERROR, &err, &len);
    if (err == 0) {
      outcome_ = CallOutcome::kConnected;
      return;
    }
    NoteFailure(OutcomeOfErrno(err));
    error_ = ErrnoReason(err);
    socket_.reset();
    TryNextAddress();
    return;
  }
  if (LineClockMicros() >= deadline_us_) Fail(CallOutcome::kTimedOut, "no answer");
}

}  // namespace host
