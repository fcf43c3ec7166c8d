// Real login servers for the line tests (peers/login_servers.py): OpenSSH's
// sshd or in.rlogind on 127.0.0.1 with a test user of their own, and a home
// folder for the calling side that the test makes $HOME while it runs.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/line_io.h"

namespace host::testing {

class LoginServer {
 public:
  // kind "sshd" (auth: key, password or kbdint) or "rlogind".
  explicit LoginServer(const std::string& kind, const std::string& auth = "") {
    const char* tool = kind == "sshd" ? "/usr/sbin/sshd" : "/usr/sbin/in.rlogind";
    if (geteuid() != 0) {
      skip = "the login servers need root";
      return;
    }
    for (const char* needed : {tool, "/usr/sbin/inetd", "/usr/bin/unshare", "/usr/bin/openssl", "/usr/bin/ssh-keygen"})
      if (access(needed, X_OK) != 0) {
        skip = std::string(needed) + " is not installed";
        return;
      }
    char pattern[] = "/tmp/tolvan-login-XXXXXX";
    if (!mkdtemp(pattern)) return;
    dir = pattern;
    int to_child[2], from_child[2];
    if (pipe2(to_child, O_CLOEXEC) != 0 || pipe2(from_child, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      dup2(to_child[0], 0);
      dup2(from_child[1], 1);
      std::string script = std::string(TOLVAN_SOURCE_DIR) + "/host/tests/peers/login_servers.py";
      execlp("python3", "python3", script.c_str(), kind.c_str(), dir.c_str(), auth.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(to_child[0]);
    close(from_child[1]);
    stdin_ = to_child[1];
    FILE* out = fdopen(from_child[0], "r");
    char line[128] = {};
    if (out && fgets(line, sizeof line, out) && std::string(line).rfind("PORT ", 0) == 0)
      port = static_cast<uint16_t>(std::stoi(line + 5));
    if (out) fclose(out);
    if (port == 0) skip = "the server did not start: " + Log();
    const char* home = getenv("HOME");
    old_home_ = home ? home : "";
    setenv("HOME", client_home().c_str(), 1);
  }
  ~LoginServer() {
    if (!old_home_.empty()) setenv("HOME", old_home_.c_str(), 1);
    if (stdin_ >= 0) close(stdin_);  // the script ends its server and itself
    if (pid_ > 0) {
      int status = 0;
      for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++i) usleep(20'000);
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
  LoginServer(const LoginServer&) = delete;
  LoginServer& operator=(const LoginServer&) = delete;

  std::filesystem::path client_home() const { return dir / "client"; }
  std::filesystem::path known_hosts() const { return client_home() / ".ssh" / "known_hosts"; }
  std::string address() const { return "127.0.0.1:" + std::to_string(port); }
  std::string Log() const {
    std::ifstream in(dir / "server.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The SHA256 fingerprint of a public key file, as ssh-keygen -l shows it.
  static std::string Fingerprint(const std::filesystem::path& public_key) {
    std::string command = "ssh-keygen -l -E sha256 -f '" + public_key.string() + "'";
    FILE* p = popen(command.c_str(), "r");
    char text[512] = {};
    if (p) {
      if (!fgets(text, sizeof text, p)) text[0] = 0;
      pclose(p);
    }
    std::string line = text;
    size_t start = line.find("SHA256:");
    return start == std::string::npos ? "" : line.substr(start, line.find(' ', start) - start);
  }

  std::string skip;  // why the test cannot run here, or empty
  uint16_t port = 0;
  std::filesystem::path dir;

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  std::string old_home_;
};

}  // namespace host::testing
