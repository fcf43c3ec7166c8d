// A remote system on 127.0.0.1 for the transfer tests: a listening socket
// whose first caller gets a shell command (lrzsz's sx, rx, sz, rb ...) with
// the connection as its standard input and output, as a BBS would run it.
#pragma once
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/cpu.h"

namespace tolvan::testing {

inline bool HaveProgram(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

class RemotePeer {
 public:
  // command runs through /bin/sh -c in folder once a call arrives.
  RemotePeer(const std::string& command, const std::string& folder) {
    listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listen_ < 0 || bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listen_, 1) != 0 || getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      return;
    port = ntohs(addr.sin_port);
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      // Signals as a login shell would have them (a test run in the
      // background inherits SIGINT ignored, and lrzsz keeps it so).
      for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGPIPE}) signal(sig, SIG_DFL);
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      const int call = accept(listen_, nullptr, nullptr);
      if (call < 0) _exit(126);
      dup2(call, 0);
      dup2(call, 1);
      close(call);
      close(listen_);
      if (chdir(folder.c_str()) != 0) _exit(126);
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(listen_);
    listen_ = -1;
  }
  ~RemotePeer() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (listen_ >= 0) close(listen_);
  }
  RemotePeer(const RemotePeer&) = delete;
  RemotePeer& operator=(const RemotePeer&) = delete;

  std::string Address() const { return "127.0.0.1:" + std::to_string(port); }
  void Signal(int sig) const {
    if (pid_ > 0) kill(pid_, sig);
  }
  // The command's exit code once it ended (waiting up to timeout_ms while
  // the machine goes on), -1 when it still runs.
  int Wait(int timeout_ms = 10000) {
    const uint64_t end = pc::MonotonicMicros() + static_cast<uint64_t>(timeout_ms) * 1000;
    while (!exited_) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      if (pc::MonotonicMicros() >= end) return -1;
      pc::HaltFor(10000);
    }
    return code_;
  }

  uint16_t port = 0;

 private:
  int listen_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  int code_ = -1;
};

}  // namespace tolvan::testing
