// The answering modem's listening socket and waiting caller.
#include "host/call_listener.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>

#include <cerrno>
#include <cstring>

namespace host {

// Open looks the address up once and stores it, so Bind can build the socket again later without
// another lookup. SetListening closes or rebinds that socket, Accept moves one connection from it
// into caller_, and CallerLeft watches that connection until it is taken or dropped. Both sockets
// are non-blocking and the poll has a zero timeout.
std::unique_ptr<CallListener> CallListener::Open(const HostPort& address, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* list = nullptr;
  const std::string service = std::to_string(address.port);
  auto listener = std::unique_ptr<CallListener>(new CallListener);
  // An IPv6 host gets brackets to keep its colons apart from the port's: ::1 with port 23 reads
  // [::1]:23.
  listener->text_ = (address.host.find(':') != std::string::npos ? "[" + address.host + "]" : address.host) + ":" +
                    service;
  if (int rc = getaddrinfo(address.host.c_str(), service.c_str(), &hints, &list); rc != 0) {
    error = "cannot listen on " + listener->text_ + ": " + gai_strerror(rc);
    return nullptr;
  }
  // Only the first result is used, and it must be copied before freeaddrinfo releases the list.
  std::memcpy(&listener->address_, list->ai_addr, list->ai_addrlen);
  listener->length_ = list->ai_addrlen;
  freeaddrinfo(list);
  if (!listener->Bind(error)) return nullptr;
  return listener;
}

bool CallListener::Bind(std::string& error) {
  // The local fd owns the socket until listen succeeds, so a failed step closes it and leaves
  // socket_ unchanged.
  UniqueFd fd(socket(address_.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  int one = 1;
  if (!fd || setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
      bind(fd.get(), reinterpret_cast<const sockaddr*>(&address_), length_) != 0 || listen(fd.get(), 4) != 0) {
    error = "cannot listen on " + text_ + ": " + std::strerror(errno);
    return false;
  }
  socket_ = std::move(fd);
  return true;
}

void CallListener::SetListening(bool on) {
  if (!on) {
    socket_.reset();
    return;
  }
  if (socket_ || LineClockMicros() < retry_us_) return;
  std::string ignored;
  // Someone else may hold the port for a while; try again a second later.
  if (!Bind(ignored)) retry_us_ = LineClockMicros() + 1'000'000;
}

void CallListener::Accept() {
  if (!socket_ || caller_) return;
  int fd = accept4(socket_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return;
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  setsockopt(fd, SOL_SOCKET, SO_OOBINLINE, &one, sizeof one);  // as on the calls the modem places
  caller_.reset(fd);
}

bool CallListener::CallerLeft() {
  if (!caller_) return false;
  pollfd pfd{caller_.get(), POLLRDHUP, 0};
  // Nothing is read here, so bytes the caller has already sent stay queued for whoever takes the
  // call.
  if (poll(&pfd, 1, 0) <= 0 || !(pfd.revents & (POLLRDHUP | POLLHUP | POLLERR))) return false;
  caller_.reset();
  return true;
}

short CallListener::PollEvents() const { return caller_ ? POLLRDHUP : POLLIN; }

}  // namespace host
