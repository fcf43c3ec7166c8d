// DOS program execution: the command interpreter (the table of known
// programs, else /bin/sh with file names as quoted words), EXEC, the user's
// shell, and external programs that take over a COM port's line (directly
// on the backend's descriptor, or through a pty relayed to the backend).
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/codepage.h"
#include "platform/cpu.h"
#include "platform/dos_state.h"
#include "platform/machine.h"
#include "platform/uart.h"
#include "platform/unique_fd.h"

extern char** environ;

namespace pc::dos {
namespace fs = std::filesystem;
using namespace detail;

namespace {

constexpr const char* kOwnPrograms[] = {"qs", "tolvan", "tolvan-install"};

std::vector<std::string> SplitBlanks(std::string_view text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    size_t j = i;
    while (j < text.size() && text[j] != ' ' && text[j] != '\t') ++j;
    if (j > i) words.emplace_back(text.substr(i, j - i));
    i = j;
  }
  return words;
}

std::string ShellQuote(std::string_view word) {
  std::string out = "'";
  for (char c : word) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

bool IsOwnProgram(const fs::path& exe) {
  if (S().program_dir.empty()) return false;
  std::error_code ec;
  const fs::path real = fs::canonical(exe, ec);
  if (ec) return false;
  for (const char* own : kOwnPrograms) {
    const fs::path mine = fs::canonical(S().program_dir / own, ec);
    if (!ec && mine == real) return true;
  }
  return false;
}

bool Executable(const fs::path& exe);

// A table entry for one of the package's programs beside the running one.
bool IsOwnName(const fs::path& exe) {
  if (S().program_dir.empty() || exe.parent_path() != S().program_dir) return false;
  for (const char* own : kOwnPrograms) {
    if (exe.filename() == own) return true;
  }
  return false;
}

// A package program that is not beside the running one under its build
// name (qs) may be there under its DOS name (QS.EXE), as an installed
// package has it: the file of that name in the current directory, as DOS
// looks there first, else beside the running program.
bool FindInstalled(const fs::path& own, fs::path& exe) {
  const std::string base = cp437::Upper(own.filename().string());
  const std::string candidates[] = {base + ".EXE", base};
  for (const auto& name : candidates) {
    Path p;
    if (Resolve(name, Leaf::kName, kErrFileNotFound, p) == 0 && p.device == Device::kFile &&
        p.leaf_exists && Executable(p.Host())) {
      exe = p.Host();
      return true;
    }
  }
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(S().program_dir, ec)) {
    const std::string shown = cp437::Upper(entry.path().filename().string());
    for (const auto& name : candidates) {
      if (shown == name && Executable(entry.path())) {
        exe = entry.path();
        return true;
      }
    }
  }
  return false;
}

// own: the program is one of the package's (it takes DOS paths).
bool LookupProgram(std::string_view word, fs::path& exe, bool& own) {
  std::string name = cp437::Upper(word);
  const size_t slash = name.find_last_of("\\/:");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  std::vector<std::string> candidates = {name};
  const size_t dot = name.rfind('.');
  const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
  if (ext.empty()) {
    for (const char* e : {".COM", ".EXE", ".BAT"}) candidates.push_back(name + e);
  } else if (ext == ".COM" || ext == ".EXE" || ext == ".BAT") {
    candidates.push_back(name.substr(0, dot));
  }
  for (const auto& candidate : candidates) {
    for (const auto& [key, path] : S().programs) {
      if (key == candidate) {
        exe = path;
        own = IsOwnProgram(exe);
        if (!Executable(exe) && IsOwnName(exe) && FindInstalled(path, exe)) own = true;
        return true;
      }
    }
  }
  return false;
}


// A word of a mapped host program's command line: an existing file becomes
// its host path.
std::string HostWord(const std::string& word) {
  Path p;
  if (Resolve(word, Leaf::kName, kErrFileNotFound, p) == 0 && p.device == Device::kFile &&
      p.leaf_exists) {
    return p.Host().string();
  }
  return cp437::ToUtf8Name(word);
}

struct Child {
  std::string exe;                 // path for execve
  std::vector<std::string> argv;   // UTF-8
  int line_port = 0;
  std::string banner;              // printed on the host terminal first
  bool own = false;                // one of the package's programs
};

ChildKind KindOf(const Child& child) {
  if (child.line_port != 0) return ChildKind::kLineProgram;
  return child.own ? ChildKind::kOwnProgram : ChildKind::kHostProgram;
}

// The child started under the front end's launcher (a terminal emulator):
// the banner, which would otherwise go to a terminal the child does not
// see, is printed by a shell in front of it.
void Launch(Child& child, const std::vector<std::string>& launcher) {
  std::vector<std::string> argv = launcher;
  if (!child.banner.empty()) {
    argv.insert(argv.end(), {"/bin/sh", "-c", "printf '%s\\n' \"$1\"; shift; exec \"$@\"", "sh",
                             cp437::ToUtf8Name(child.banner)});
    child.banner.clear();
  }
  argv.push_back(child.exe);
  argv.insert(argv.end(), child.argv.begin() + (child.argv.empty() ? 0 : 1), child.argv.end());
  child.exe = argv[0];
  child.argv = std::move(argv);
}

// Restores the terminal to the front end and the signals on every way out
// of a child run.
class TerminalHandover {
 public:
  TerminalHandover() {
    if (FrontEnd* fe = CurrentFrontEnd()) fe->Suspend();
    S().suspended = true;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &old_int_);
    sigaction(SIGQUIT, &ignore, &old_quit_);
  }
  ~TerminalHandover() {
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGQUIT, &old_quit_, nullptr);
    S().suspended = false;
    if (FrontEnd* fe = CurrentFrontEnd()) fe->Resume();
  }
  TerminalHandover(const TerminalHandover&) = delete;
  TerminalHandover& operator=(const TerminalHandover&) = delete;

 private:
  struct sigaction old_int_ {}, old_quit_ {};
};

// Waits for the child to end. A front end that keeps an input descriptor
// while suspended (a window) is served meanwhile, so it stays drawn and
// answers its window system; otherwise this is a plain blocking wait.
void WaitForChild(pid_t pid, int& status) {
  FrontEnd* fe = CurrentFrontEnd();
  const int fe_fd = fe != nullptr ? fe->InputFd() : -1;
  if (fe_fd < 0) {
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return;
  }
  int exit_fd = -1;
#ifdef SYS_pidfd_open
  exit_fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#endif
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) break;
    pollfd fds[2] = {{fe_fd, POLLIN, 0}, {exit_fd, POLLIN, 0}};
    // Without a process descriptor the exit is looked for every 50 ms.
    if (poll(fds, exit_fd >= 0 ? 2 : 1, exit_fd >= 0 ? -1 : 50) > 0 && fds[0].revents != 0) {
      fe->PollSuspended();
    }
  }
  if (exit_fd >= 0) close(exit_fd);
}

int DecodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 255;
}

void CloseFrom(int first) {
#ifdef SYS_close_range
  if (syscall(SYS_close_range, first, ~0U, 0) == 0) return;
#endif
  const long max = sysconf(_SC_OPEN_MAX);
  for (long fd = first; fd < (max > 0 ? max : 1024); ++fd) close(static_cast<int>(fd));
}

// Moves bytes between the pty master and the line backend until the child
// has ended and the pty is drained.
void Relay(int master, LineBackend& line, pid_t pid, int& status) {
  std::string to_child;
  bool master_open = true, exited = false;
  uint8_t buffer[4096];
  auto drain_master = [&] {
    for (;;) {
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) {
        line.Transmit(buffer, static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) master_open = false;
      return;
    }
  };
  while (!exited) {
    // Take from the line only what the child can be given next, so that
    // little is in flight when it ends (that much was meant for it).
    bool more = false;  // the line may hold more at once
    if (to_child.empty()) {
      const size_t n = line.Receive(buffer, sizeof buffer);
      to_child.assign(reinterpret_cast<const char*>(buffer), n);
      more = n > 0;
    }
    if (!to_child.empty() && master_open) {
      const ssize_t n = write(master, to_child.data(), to_child.size());
      if (n > 0) to_child.erase(0, static_cast<size_t>(n));
    }
    more = more && to_child.empty();
    pollfd fds[3];
    int count = 0;
    if (master_open) {
      fds[count++] = {master, static_cast<short>(POLLIN | (to_child.empty() ? 0 : POLLOUT)), 0};
    }
    const int line_fd = line.PollFd();
    const int line_index = line_fd >= 0 ? count : -1;
    if (line_fd >= 0) fds[count++] = {line_fd, line.PollEvents(), 0};
    FrontEnd* fe = CurrentFrontEnd();
    const int fe_fd = fe != nullptr ? fe->InputFd() : -1;
    const int fe_index = fe_fd >= 0 ? count : -1;
    if (fe_fd >= 0) fds[count++] = {fe_fd, POLLIN, 0};
    int timeout = more ? 0 : 10;
    if (const uint64_t deadline = line.NextDeadline(); deadline != 0 && !more) {
      const uint64_t now = MonotonicMicros();
      timeout = deadline <= now ? 0 : static_cast<int>(std::min<uint64_t>(10, (deadline - now) / 1000));
    }
    poll(fds, static_cast<nfds_t>(count), timeout);
    if (master_open && fds[0].revents) {
      if (fds[0].revents & POLLIN) {
        drain_master();
      } else if (fds[0].revents & (POLLHUP | POLLERR)) {
        master_open = false;  // the child closed its side but may still run
      }
    }
    line.Service(line_index >= 0 ? fds[line_index].revents : 0);
    if (fe_index >= 0 && fds[fe_index].revents != 0) fe->PollSuspended();
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) exited = true;
  }
  if (master_open) drain_master();
}

// The COM line a child takes over: the backend's own descriptor (blocking
// while the child has it, as children expect), or a raw pty whose master
// end is relayed to the backend. While lent, the far end sees RTS up.
class ChildLine {
 public:
  ChildLine() = default;
  ChildLine(const ChildLine&) = delete;
  ChildLine& operator=(const ChildLine&) = delete;
  // Everything back as it was: the pty closed, the descriptor's flags
  // (shared with ours) restored, then the UART's line its own again.
  ~ChildLine() {
    master_.reset();
    if (direct_ >= 0 && direct_flags_ >= 0) fcntl(direct_, F_SETFL, direct_flags_);
    if (lent_) uart_->LendToChild(false);
  }

  // kErrNotReady without a line on that port, kErrNoMemory without a pty.
  uint16_t Open(int port) {
    uart_ = ComUart(port);
    backend_ = uart_ != nullptr ? uart_->Backend() : nullptr;
    if (backend_ == nullptr) return kErrNotReady;
    direct_ = backend_->DirectChildFd();
    if (direct_ >= 0) {
      name_ = "/dev/fd/0";
      direct_flags_ = fcntl(direct_, F_GETFL);
      if (direct_flags_ >= 0) fcntl(direct_, F_SETFL, direct_flags_ & ~O_NONBLOCK);
      return 0;
    }
    int master = -1, slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return kErrNoMemory;
    master_.reset(master);
    slave_.reset(slave);
    struct termios raw;
    if (tcgetattr(slave, &raw) == 0) {
      cfmakeraw(&raw);
      tcsetattr(slave, TCSANOW, &raw);
    }
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    name_ = name;
    return 0;
  }

  void Lend() {
    if (uart_ == nullptr) return;
    uart_->LendToChild(true);
    lent_ = true;
  }
  // The child's standard input and output; -1: the host terminal.
  int ChildFd() const { return direct_ >= 0 ? direct_ : slave_.get(); }
  void CloseChildSide() { slave_.reset(); }
  // TOLVAN_LINE for the child; empty without a line.
  const std::string& Name() const { return name_; }

  // Waits for the child to end, relaying the pty meanwhile.
  void Wait(pid_t pid, int& status) {
    if (master_) {
      Relay(master_.get(), *backend_, pid, status);
    } else {
      WaitForChild(pid, status);
    }
  }

 private:
  Uart* uart_ = nullptr;
  LineBackend* backend_ = nullptr;
  int direct_ = -1, direct_flags_ = -1;
  UniqueFd master_, slave_;
  std::string name_;
  bool lent_ = false;
};

// What execve takes, built before fork (the child only reads it): the
// environment with TOLVAN_LINE naming the child's line, and the arguments.
class ExecImage {
 public:
  ExecImage(const Child& child, const std::string& line_name) : exe_(child.exe), args_(child.argv) {
    for (char** e = environ; *e != nullptr; ++e) {
      if (std::strncmp(*e, "TOLVAN_LINE=", 12) != 0) env_.emplace_back(*e);
    }
    if (!line_name.empty()) env_.push_back("TOLVAN_LINE=" + line_name);
    for (auto& e : env_) envp_.push_back(e.data());
    envp_.push_back(nullptr);
    for (auto& a : args_) argv_.push_back(a.data());
    argv_.push_back(nullptr);
  }
  ExecImage(const ExecImage&) = delete;
  ExecImage& operator=(const ExecImage&) = delete;

  // In the forked child: signals as a fresh program has them, line_fd as
  // standard input and output (unless -1), report_fd as descriptor 3 (it
  // closes on exec; a failed execve writes its errno there), nothing else.
  [[noreturn]] void Exec(int line_fd, int report_fd) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ, SIGTERM, SIGHUP, SIGCHLD}) sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (line_fd >= 0) {
      dup2(line_fd, 0);
      dup2(line_fd, 1);
    }
    if (report_fd >= 0 && report_fd != 3) {
      dup2(report_fd, 3);
      fcntl(3, F_SETFD, FD_CLOEXEC);
    }
    CloseFrom(4);
    execve(exe_.c_str(), argv_.data(), envp_.data());
    const int err = errno;
    if (write(3, &err, sizeof err) < 0) {
      // nothing more to tell
    }
    _exit(127);
  }

 private:
  std::string exe_;
  std::vector<std::string> env_, args_;
  std::vector<char*> envp_, argv_;
};

// A pipe that closes on exec: the parent reads the errno of a failed
// execve from it, or end of file once the program runs.
struct ExecReport {
  UniqueFd read_end, write_end;
  ExecReport() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) == 0) {
      read_end.reset(fds[0]);
      write_end.reset(fds[1]);
    }
  }
  // The DOS error of a failed execve, else 0 with the exit code kept.
  uint16_t Result(int status) const {
    int err = 0;
    if (read_end && read(read_end.get(), &err, sizeof err) == sizeof err) {
      return err == ENOENT || err == ENOTDIR || err == EACCES ? kErrFileNotFound : kErrNoMemory;
    }
    S().exit_code = DecodeStatus(status);
    return 0;
  }
};

void RunChildStartProcs() {
  InterruptWindow();
  // A copy: a procedure may remove itself.
  for (ChildStartProc proc : std::vector<ChildStartProc>(S().child_start)) proc();
}

// The front end gets ready first: what it sets in the environment (a
// window's place for the package's own programs) reaches the child, and a
// launcher it names (a terminal emulator) runs a host program.
void PrepareFrontEnd(Child& child) {
  std::vector<std::string> launcher;
  if (FrontEnd* fe = CurrentFrontEnd()) launcher = fe->PrepareChild(KindOf(child));
  if (!launcher.empty() && KindOf(child) == ChildKind::kHostProgram) Launch(child, launcher);
}

uint16_t RunChild(Child child) {
  RunChildStartProcs();
  std::optional<TerminalHandover> handover;  // given back after the line
  ChildLine line;
  if (child.line_port != 0) {
    if (const uint16_t err = line.Open(child.line_port)) return err;
  }
  PrepareFrontEnd(child);
  handover.emplace();
  ExecImage image(child, line.Name());
  ExecReport report;
  line.Lend();
  if (!child.banner.empty()) ConsoleWrite(child.banner + "\r\n");
  const pid_t pid = fork();
  if (pid == 0) image.Exec(line.ChildFd(), report.write_end.get());
  report.write_end.reset();
  line.CloseChildSide();
  if (pid < 0) return kErrNoMemory;
  int status = 0;
  line.Wait(pid, status);
  return report.Result(status);
}

bool Executable(const fs::path& exe) { return access(exe.c_str(), X_OK) == 0; }

// A known program with its argument words and file entries.
uint16_t RunKnown(const fs::path& exe, const std::vector<std::string>& words,
                  const std::vector<std::string>& files, int line_port, bool own) {
  if (!Executable(exe)) return kErrFileNotFound;
  Child child;
  child.exe = exe.string();
  child.line_port = line_port;
  child.own = own;
  child.argv.push_back(exe.filename().string());
  for (const auto& w : words) child.argv.push_back(own ? cp437::ToUtf8Name(w) : HostWord(w));
  for (const auto& f : files) {
    if (own) {
      std::string full;
      if (uint16_t err = FullPath(f, full)) return err;
      child.argv.push_back(cp437::ToUtf8Name(full));
    } else {
      fs::path host;
      if (uint16_t err = HostPath(f, host)) return err;
      child.argv.push_back(host.string());
    }
  }
  return RunChild(child);
}

}  // namespace

uint16_t RunCommand(const Command& command) {
  std::vector<std::string> words = SplitBlanks(command.text);
  fs::path exe;
  bool own = false;
  if (!words.empty() && LookupProgram(words[0], exe, own)) {
    words.erase(words.begin());
    return RunKnown(exe, words, command.files, command.line_port, own);
  }
  std::string script = cp437::ToUtf8Name(command.text);
  for (const auto& f : command.files) {
    fs::path host;
    if (uint16_t err = HostPath(f, host)) return err;
    script += ' ';
    script += ShellQuote(host.string());
  }
  Child child;
  child.exe = "/bin/sh";
  child.argv = {"sh", "-c", script};
  child.line_port = command.line_port;
  return RunChild(child);
}

uint16_t Exec(std::string_view program, std::string_view arguments) {
  const std::vector<std::string> words = SplitBlanks(arguments);
  fs::path exe;
  bool own = false;
  if (LookupProgram(program, exe, own)) return RunKnown(exe, words, {}, 0, own);
  Path p;
  if (uint16_t err = Resolve(program, Leaf::kName, kErrFileNotFound, p)) return err;
  if (p.device != Device::kFile || !p.leaf_exists) return kErrFileNotFound;
  return RunKnown(p.Host(), words, {}, 0, IsOwnProgram(p.Host()));
}

uint16_t RunShell(std::string_view banner) {
  const char* shell = std::getenv("SHELL");
  Child child;
  child.exe = shell != nullptr && *shell == '/' ? shell : "/bin/sh";
  child.argv = {fs::path(child.exe).filename().string()};
  child.banner = std::string(banner);
  return RunChild(child);
}

int ExitCode() { return S().exit_code; }

void AddChildStartProc(ChildStartProc proc) {
  auto& procs = S().child_start;
  if (std::find(procs.begin(), procs.end(), proc) == procs.end()) procs.push_back(proc);
}

void RemoveChildStartProc(ChildStartProc proc) {
  auto& procs = S().child_start;
  procs.erase(std::remove(procs.begin(), procs.end(), proc), procs.end());
}

std::vector<std::pair<std::string, fs::path>> DefaultPrograms(const fs::path& program_dir) {
  return {
      {"QS.EXE", program_dir / "qs"},          {"QS", program_dir / "qs"},
      {"QSCROLL.EXE", program_dir / "qs"},     {"QSCROLL", program_dir / "qs"},
      {"TOLVAN.EXE", program_dir / "tolvan"},  {"TOLVAN", program_dir / "tolvan"},
      {"INSTALL.EXE", program_dir / "tolvan-install"}, {"INSTALL", program_dir / "tolvan-install"},
  };
}

}  // namespace pc::dos
