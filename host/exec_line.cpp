// A local program as the far end of a line.
#include "host/exec_line.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {

ExecLine::ExecLine(std::string command) : command_(std::move(command)), description_("exec " + command_) {}

ExecLine::~ExecLine() { Stop(); }

void ExecLine::Start() {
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
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, &tio, &size);
  if (pid < 0) {
    last_error_ = std::string("forkpty: ") + std::strerror(errno);
    return;
  }
  if (pid == 0) {
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    execl("/bin/sh", "sh", "-c", command_.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  master_.reset(master);
  fcntl(master, F_SETFD, FD_CLOEXEC);
  SetNonBlocking(master);
  pid_ = pid;
  inbox_.clear();
  outbox_.clear();
}

void ExecLine::Reap(bool wait) {
  if (pid_ <= 0) return;
  int status = 0;
  if (waitpid(pid_, &status, wait ? 0 : WNOHANG) == pid_) pid_ = -1;
}

void ExecLine::Stop() {
  master_.reset();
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

void ExecLine::SetControl(bool dtr, bool /*rts*/) {
  if (dtr == dtr_) return;
  dtr_ = dtr;
  if (dtr) {
    if (pid_ <= 0) Start();
  } else {
    Stop();
  }
}

pc::ModemLines ExecLine::Status() const {
  pc::ModemLines lines;
  lines.cts = outbox_.size() < kQueueBytes / 2;
  lines.dsr = true;
  lines.dcd = pid_ > 0 && master_;
  return lines;
}

void ExecLine::Transmit(const uint8_t* data, size_t count) {
  if (!master_) return;
  outbox_.Push(data, count);
  if (!FlushQueue(master_.get(), outbox_, FdKind::kFile)) outbox_.clear();
}

short ExecLine::PollEvents() const {
  short events = 0;
  if (inbox_.space() > 0) events |= POLLIN;
  if (!outbox_.empty()) events |= POLLOUT;
  return events;
}

void ExecLine::Service(short /*revents*/) {
  if (!master_) {
    Reap(false);
    return;
  }
  // Looked at before reading, so that what the program wrote before it
  // ended is read below before the pty is closed.
  Reap(false);
  bool ended = pid_ <= 0;
  if (!FlushQueue(master_.get(), outbox_, FdKind::kFile)) outbox_.clear();
  uint8_t buffer[4096];
  while (inbox_.space() > 0) {
    ssize_t n = ::read(master_.get(), buffer, std::min(sizeof buffer, inbox_.space()));
    if (n > 0) {
      inbox_.Push(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    // EIO (or end of file): every process on the pty has gone; the call is over.
    master_.reset();
    break;
  }
  if (ended && inbox_.space() > 0) master_.reset();
}

}  // namespace host
