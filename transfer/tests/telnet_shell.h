// A real telnet server in front of a Unix shell for tests: inetutils'
// telnetd, started by a private inetd on a free loopback port, runs
// /bin/sh -i at the prompt "tn$ " in a folder of the test's (no login).
#pragma once
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

// Runs a private inetd that hands a telnet connection to telnetd, which starts a generated script
// ending in an interactive shell. The constructor picks a port, writes the script and the
// configuration, spawns the daemon and polls until the port listens; the destructor stops the
// daemon. Call Missing() first, since the constructor checks neither the programs nor the user,
// and Listening() afterwards, since a failed start raises no error.
extern char** environ;

namespace tolvan::ztest {

class TelnetShell {
 public:
  static constexpr const char* kPrompt = "tn$ ";

  // Empty when the server can run here, else why not.
  static std::string Missing() {
    for (const char* p : {"/usr/sbin/inetd", "/usr/sbin/telnetd"})
      if (access(p, X_OK) != 0) return std::string(p) + " is not installed (inetutils-telnetd, openbsd-inetd)";
    if (geteuid() != 0) return "the telnet server runs its shell as root";
    return "";
  }

  // The shell works in folder; the server's files go into dir.
  TelnetShell(const std::filesystem::path& dir, const std::filesystem::path& folder) {
    port_ = FreePort();
    const std::filesystem::path shell = dir / "shell.sh", conf = dir / "inetd.conf";
    // The temporary stream closes at the end of the statement, so the script is complete before
    // inetd starts. A failing cd ends the session instead of giving a shell in the wrong folder.
    std::ofstream(shell) << "#!/bin/sh\ncd '" << folder.string() << "' || exit 1\nPS1='" << kPrompt
                         << "' exec /bin/sh -i\n";
    std::filesystem::permissions(shell, std::filesystem::perms::owner_all);
    std::ofstream(conf) << "127.0.0.1:" << port_ << " stream tcp nowait root /usr/sbin/telnetd telnetd -h -E "
                        << shell.string() << "\n";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, (dir / "inetd.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in the order added: descriptor 1 must already be the log when 2 becomes its
    // copy.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const std::string conf_path = conf.string();
    // With -d inetd stays in the foreground, so pid_ remains the process to signal and reap.
    const char* argv[] = {"inetd", "-d", conf_path.c_str(), nullptr};
    if (posix_spawn(&pid_, "/usr/sbin/inetd", &actions, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (pid_ > 0 && !Listening() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ~TelnetShell() {
    // After a failed spawn pid_ is -1, and kill(-1) would signal every process this user may
    // signal.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  TelnetShell(const TelnetShell&) = delete;
  TelnetShell& operator=(const TelnetShell&) = delete;

  bool Listening() const {
    char wanted[16];
    // The kernel's table shows ports as four hex digits: 40000 is looked for as ":9C40 ".
    std::snprintf(wanted, sizeof wanted, ":%04X ", port_);
    std::ifstream tcp("/proc/net/tcp");
    std::string line;
    while (std::getline(tcp, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state;
      fields >> slot >> local >> remote >> state;
      // State 0A is LISTEN. Reading the table instead of connecting avoids starting a telnet
      // session with each poll.
      if (state == "0A" && (local + " ").find(wanted) != std::string::npos) return true;
    }
    return false;
  }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  static unsigned FreePort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in addr is still 0, which lets the kernel choose a free one; getsockname then reads
    // it back.
    bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    close(s);
    return ntohs(addr.sin_port);
  }

  unsigned port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace tolvan::ztest
