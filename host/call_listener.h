// Where the virtual modem takes incoming calls: a listening TCP socket that
// is open only while the modem is free, so a caller while it is busy is
// refused at once (the caller's modem says BUSY), and the one caller who
// has come in and waits to be answered.
#pragma once
#include <sys/socket.h>

#include <memory>
#include <string>

#include "host/line_io.h"

namespace host {

class CallListener {
 public:
  // Listens on address; nullptr and a message when it cannot.
  static std::unique_ptr<CallListener> Open(const HostPort& address, std::string& error);

  // Listening on (bound again if it was off) or off.
  void SetListening(bool on);
  // Takes a call that came in, if the socket is listening and none waits yet.
  void Accept();
  bool HasCaller() const { return static_cast<bool>(caller_); }
  // True when the waiting caller has hung up (the caller is then let go).
  bool CallerLeft();
  UniqueFd TakeCaller() { return std::move(caller_); }
  void DropCaller() { caller_.reset(); }

  int PollFd() const { return caller_ ? caller_.get() : socket_.get(); }
  short PollEvents() const;

 private:
  bool Bind(std::string& error);

  sockaddr_storage address_{};
  socklen_t length_ = 0;
  std::string text_;
  UniqueFd socket_;
  UniqueFd caller_;
  uint64_t retry_us_ = 0;  // after a failed bind, when to try again
};

}  // namespace host
