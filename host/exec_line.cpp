// A local program as the far end of a line.
#include "host/exec_line.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace host {

namespace {

constexpr uint64_t kReapPollMicros = 20'000;

// Plain words only: nothing the shell would expand, quote or redirect.
bool PlainWords(const std::string& command) {
  bool any = false;
  for (char c : command) {
    auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || std::strchr("/._+,:@%-", c) != nullptr) {
      any = true;
    } else if (c != ' ' && c != '\t') {
      return false;
    }
  }
  return any;
}

std::vector<std::string> SplitWords(const std::string& command) {
  std::vector<std::string> words;
  std::string word;
  for (char c : command) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

std::string EndReason(int status) {
  if (WIFEXITED(status))
    return WEXITSTATUS(status) == 0 ? "ended" : "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
  return "ended";
}

}  // namespace

ExecLine::ExecLine(std::string command)
    : command_(std::move(command)), description_("exec " + command_), notice_("exec:" + command_) {
  if (PlainWords(command_))
    argv_ = SplitWords(command_);
  else
    argv_ = {"/bin/sh", "-c", command_};
}

ExecLine::~ExecLine() { Stop(); }

void ExecLine::Start() {
  inbox_.clear();
  outbox_.clear();
  termios tio{};
  cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  cfsetispeed(&tio, B115200);
  cfsetospeed(&tio, B115200);
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  std::vector<char*> argv;
  for (std::string& word : argv_) argv.push_back(word.data());
  argv.push_back(nullptr);
  // Carries errno of a failed exec; closed by a successful one.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    notice_.Report("pipe: " + ErrnoReason(errno));
    return;
  }
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, &tio, &size);
  if (pid < 0) {
    int err = errno;
    close(report[0]);
    close(report[1]);
    notice_.Report("forkpty: " + ErrnoReason(err));
    return;
  }
  if (pid == 0) {
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    execvp(argv[0], argv.data());
    int err = errno;
    ssize_t ignored = write(report[1], &err, sizeof err);
    (void)ignored;
    _exit(127);
  }
  close(report[1]);
  master_.reset(master);
  fcntl(master, F_SETFD, FD_CLOEXEC);
  SetNonBlocking(master);
  pid_ = pid;
  end_owed_ = true;
  int err = 0;
  ssize_t n;
  do {
    n = read(report[0], &err, sizeof err);
  } while (n < 0 && errno == EINTR);
  close(report[0]);
  if (n == sizeof err) {
    // Nothing ran: the child ends at once, without output of its own.
    master_.reset();
    Reap(true);
    end_owed_ = false;
    notice_.Report(ErrnoReason(err));
  }
}

void ExecLine::Reap(bool wait) {
  if (pid_ <= 0) return;
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid_, &status, wait ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == pid_ || (r < 0 && errno == ECHILD)) {
    status_ = status;
    pid_ = -1;
  }
}

void ExecLine::Stop() {
  master_.reset();
  end_owed_ = false;  // hung up from this side: nothing to say
  if (pid_ <= 0) return;
  kill(-pid_, SIGHUP);
  kill(-pid_, SIGTERM);
  for (int i = 0; i < 50 && pid_ > 0; ++i) {
    Reap(false);
    if (pid_ > 0) usleep(2000);
  }
  if (pid_ > 0) {
    kill(-pid_, SIGKILL);
    Reap(true);
  }
}

void ExecLine::SetControl(bool dtr, bool rts) {
  rts_ = rts;
  if (dtr == dtr_) return;
  dtr_ = dtr;
  Stop();
  if (dtr) {
    notice_.NewAttempt();
    Start();
  }
}

pc::ModemLines ExecLine::Status() const {
  pc::ModemLines lines;
  lines.cts = outbox_.size() < kQueueBytes / 2;
  lines.dsr = true;
  lines.dcd = pid_ > 0 && master_;
  return lines;
}

size_t ExecLine::Receive(uint8_t* buffer, size_t max) {
  if (!rts_) return 0;
  size_t n = inbox_.Pop(buffer, max);
  // The notice follows the program's last output.
  if (n < max) n += notice_.Take(buffer + n, max - n);
  return n;
}

void ExecLine::Transmit(const uint8_t* data, size_t count) {
  if (!master_) return;
  outbox_.Push(data, count);
  if (!FlushQueue(master_.get(), outbox_, FdKind::kFile)) outbox_.clear();
}

short ExecLine::PollEvents() const {
  if (!master_) return 0;
  short events = 0;
  if (rts_ && inbox_.space() > 0) events |= POLLIN;
  if (!outbox_.empty()) events |= POLLOUT;
  return events;
}

uint64_t ExecLine::NextDeadline() const { return pid_ > 0 && !master_ ? reap_at_ : 0; }

void ExecLine::ReadPty() {
  uint8_t buffer[4096];
  while (inbox_.space() > 0) {
    ssize_t n = ::read(master_.get(), buffer, std::min(sizeof buffer, inbox_.space()));
    if (n > 0) {
      inbox_.Push(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // EIO (or end of file): every process on the pty has gone.
    master_.reset();
    return;
  }
}

void ExecLine::Service(short /*revents*/) {
  // Looked at before reading, so that what the program wrote before it
  // ended is read below before the pty is closed.
  Reap(false);
  bool ended = pid_ <= 0;
  if (master_) {
    if (!FlushQueue(master_.get(), outbox_, FdKind::kFile)) outbox_.clear();
    if (rts_) {
      ReadPty();
      // The program has ended and all it left in the pty has been read
      // (others that still hold the pty do not keep the call up).
      if (ended && master_ && inbox_.space() > 0) master_.reset();
    }
    if (!master_) Reap(false);
  }
  NoteEnd();
}

void ExecLine::NoteEnd() {
  if (master_ || !end_owed_) return;
  if (pid_ > 0) {
    // The pty closed before the program ended: look again shortly.
    reap_at_ = LineClockMicros() + kReapPollMicros;
    return;
  }
  end_owed_ = false;
  notice_.Report(EndReason(status_));
}

}  // namespace host
