// Places an outgoing TCP call without blocking the machine: the name is
// resolved on a helper thread (numeric addresses at once), then each address
// is tried with a non-blocking connect. The caller polls PollFd() and calls
// Service(); the outcome says what a modem would report.
#pragma once
#include <netdb.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/line_io.h"

namespace host {

enum class CallOutcome {
  kPending,
  kConnected,
  kRefused,      // the far end turned the call down (busy)
  kTimedOut,     // nobody answered in time
  kUnreachable,  // no network or no route
  kNoSuchHost,   // the name does not resolve
};

class NetConnector {
 public:
  NetConnector();
  ~NetConnector();
  NetConnector(const NetConnector&) = delete;
  NetConnector& operator=(const NetConnector&) = delete;

  // rlogin: call from a port below 1024 when the program may bind one
  // (rlogin servers trust only those), else from any port, and keep TCP
  // urgent data out of the stream, where the server's control bytes are
  // read apart (MSG_OOB). Other calls keep urgent data in the stream.
  void Start(const std::string& host, uint16_t port, uint64_t deadline_us, bool rlogin = false);
  void Cancel();

  CallOutcome outcome() const { return outcome_; }
  // Why the call failed, in a few lower-case words ("connection refused").
  const std::string& error() const { return error_; }
  // The connected socket (non-blocking); valid once outcome is kConnected.
  UniqueFd TakeSocket() { return std::move(socket_); }

  int PollFd() const;
  short PollEvents() const;
  void Service();
  uint64_t NextDeadline() const { return outcome_ == CallOutcome::kPending ? deadline_us_ : 0; }

  struct Lookup;

 private:
  void BeginConnects(std::vector<sockaddr_storage> addresses, std::vector<socklen_t> lengths);
  void TryNextAddress();
  void Fail(CallOutcome outcome, std::string error);
  void NoteFailure(CallOutcome failure);
  void BindReservedPort(int fd, int family);

  CallOutcome outcome_ = CallOutcome::kConnected;
  std::string error_;
  std::string host_;
  uint16_t port_ = 0;
  uint64_t deadline_us_ = 0;
  std::shared_ptr<Lookup> lookup_;
  std::vector<sockaddr_storage> addresses_;
  std::vector<socklen_t> lengths_;
  size_t next_address_ = 0;
  CallOutcome best_failure_ = CallOutcome::kUnreachable;
  bool rlogin_ = false;
  bool reserved_source_port_ = false;  // rlogin, while binding one is allowed
  uint16_t next_reserved_port_ = 1023;
  UniqueFd socket_;
};

}  // namespace host
