// The SSH session: handshake, host key, login, shell, data.
#include "host/ssh_session.h"

#include <libssh/callbacks.h>
#include <poll.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace host {

namespace {

// Nothing from libssh goes to stderr: the screen is the terminal's.
void QuietLog(int /*priority*/, const char* /*function*/, const char* /*buffer*/, void* /*userdata*/) {}

// libssh's initialisation and log settings are process-wide, so they are made once however many
// sessions are created, and before the first ssh_new.
void QuietLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    ssh_init();
    ssh_set_log_level(SSH_LOG_NOLOG);
    ssh_set_log_callback(QuietLog);
  });
}

// A key type as OpenSSH names it to people ("ED25519", "RSA", "ECDSA").
std::string KeyTypeName(ssh_key key) {
  // Cuts libssh's name down in two steps: "ssh-ed25519" loses its prefix and becomes "ED25519",
  // while "ecdsa-sha2-nistp256" is cut to "ecdsa" and becomes "ECDSA".
  std::string type = ssh_key_type_to_char(ssh_key_type(key));
  if (type.rfind("ssh-", 0) == 0) type = type.substr(4);
  if (type.rfind("ecdsa", 0) == 0) type = "ecdsa";
  for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return type;
}

// Drops white space wherever it stands, not just at the ends, so " Y es" compares equal to "yes".
std::string Lowered(const std::string& text) {
  std::string out;
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c))) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// Prepares the session without any traffic; the handshake starts with the first Service. If libssh
// gives no session, the object is already ended, and the other methods check for that before
// touching session_.
SshSession::SshSession(int socket, SshSettings settings) : settings_(std::move(settings)) {
  QuietLibrary();
  session_ = ssh_new();
  if (session_ == nullptr) {
    End("cannot start an SSH session");
    return;
  }
  const std::string known_hosts = (settings_.ssh_dir / "known_hosts").string();
  const std::string ssh_dir = settings_.ssh_dir.string();
  unsigned port = settings_.port;
  // ssh_options_set takes the address of a value of the option's own type, hence these locals.
  socket_t fd = socket;
  int quiet = SSH_LOG_NOLOG;
  bool no_config = false;
  ssh_options_set(session_, SSH_OPTIONS_LOG_VERBOSITY, &quiet);
  // Keeps libssh from reading the ssh configuration files, which could otherwise override the
  // host, port or user set below.
  ssh_options_set(session_, SSH_OPTIONS_PROCESS_CONFIG, &no_config);
  ssh_options_set(session_, SSH_OPTIONS_HOST, settings_.host.c_str());
  ssh_options_set(session_, SSH_OPTIONS_PORT, &port);
  ssh_options_set(session_, SSH_OPTIONS_USER, settings_.user.c_str());
  ssh_options_set(session_, SSH_OPTIONS_SSH_DIR, ssh_dir.c_str());
  ssh_options_set(session_, SSH_OPTIONS_KNOWNHOSTS, known_hosts.c_str());
  // The socket is handed over already opened, so ssh_connect does the handshake on it instead of
  // dialling the host itself.
  ssh_options_set(session_, SSH_OPTIONS_FD, &fd);
  // From here on calls return SSH_AGAIN instead of waiting, and Advance repeats the same call on a
  // later Service.
  ssh_set_blocking(session_, 0);
}

SshSession::~SshSession() {
  // The channel belongs to the session, so it has to be freed while the session still exists.
  if (channel_ != nullptr) ssh_channel_free(channel_);
  if (session_ != nullptr) {
    ssh_disconnect(session_);
    ssh_free(session_);
  }
}

std::string SshSession::Error() const {
  const char* text = session_ ? ssh_get_error(session_) : nullptr;
  return text && *text ? text : "the connection failed";
}

// known_hosts lists a host on another port in brackets, so port 2222 on "box" is "[box]:2222". The
// messages use the same form, which is also what ssh-keygen -R expects.
std::string SshSession::KnownName() const {
  if (settings_.port == 22) return settings_.host;
  return "[" + settings_.host + "]:" + std::to_string(settings_.port);
}

// Returns false so that a step can end with "return End(...)", which also stops the loop in
// Service. The libssh handles stay until the destructor, so Error() still works afterwards.
bool SshSession::End(std::string why) {
  step_ = Step::kEnded;
  reason_ = std::move(why);
  answer_.Clear();
  server_deadline_ = 0;
  return false;
}

bool SshSession::WaitForServer() {
  // The deadline is set when a wait begins and not moved by later tries, so a server that trickles
  // packets without finishing the step still runs out of time.
  if (server_deadline_ == 0) server_deadline_ = LineClockMicros() + kServerTimeoutMicros;
  return false;
}

bool SshSession::TakingSecret() const { return step_ == Step::kLogin && login_ && login_->TakingSecret(); }

// The size is kept in every state, because the pty request reads it from settings_. A message goes
// out just for an open shell with a terminal whose last sent size differs.
void SshSession::SetTerminalSize(int columns, int rows) {
  settings_.columns = columns;
  settings_.rows = rows;
  if (step_ == Step::kOpen && pty_ && (columns != pty_columns_ || rows != pty_rows_)) {
    ssh_channel_change_pty_size(channel_, columns, rows);
    pty_columns_ = columns;
    pty_rows_ = rows;
  }
}

short SshSession::PollEvents(bool room) const {
  if (step_ == Step::kEnded || session_ == nullptr) return 0;
  short events = 0;
  if (ssh_get_poll_flags(session_) & SSH_WRITE_PENDING) events |= POLLOUT;
  if (step_ == Step::kOpen) {
    // Without room POLLIN is left out: the unread bytes would keep the socket readable and make
    // poll return at once, over and over.
    if (room) events |= POLLIN;
  } else if (server_deadline_ != 0) {
    events |= POLLIN;
  } else {
    events |= POLLRDHUP;  // a question is open: only the server going away matters
  }
  return events;
}

// Zero means there is no time to wake at. A backlog goes first, being a short wait in an open
// session.
uint64_t SshSession::NextDeadline() const {
  if (step_ == Step::kEnded) return 0;
  if (backlog_until_ != 0) return backlog_until_;  // look again once the terminal has taken some
  return server_deadline_;
}

void SshSession::Service(ByteQueue& typed, ByteQueue& shown, bool receive) {
  if (step_ == Step::kEnded) return;
  // Output left from an earlier call goes first, with a timeout of 0 so that a full socket does
  // not hold up the caller.
  if (ssh_get_poll_flags(session_) & SSH_WRITE_PENDING) ssh_blocking_flush(session_, 0);
  if (server_deadline_ == 0 && step_ != Step::kOpen) {
    // While a question waits for its answer, the server may give up.
    pollfd pfd{ssh_get_fd(session_), POLLRDHUP, 0};
    if (poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLRDHUP | POLLHUP | POLLERR))) {
      End("the server closed the connection");
      return;
    }
  }
  while (Advance(typed, shown, receive)) {
  }
  // Tested after the steps have run, so a reply that has already arrived is used even if it came
  // late.
  if (server_deadline_ != 0 && LineClockMicros() >= server_deadline_)
    End("no answer from the server");
}

bool SshSession::Advance(ByteQueue& typed, ByteQueue& shown, bool receive) {
  const Step before = step_;
  bool moved = false;
  switch (step_) {
    case Step::kConnect: {
      int rc = ssh_connect(session_);
      if (rc == SSH_AGAIN) return WaitForServer();
      if (rc != SSH_OK) return End(Error());
      step_ = Step::kCheckHost;
      moved = true;
      break;
    }
    case Step::kCheckHost:
      moved = CheckHostKey(typed, shown);
      break;
    case Step::kHostKeyAnswer:
      moved = AnswerHostKey(typed, shown);
      break;
    case Step::kLogin:
      // Made on first entry and kept between calls, since it holds the login's place, its keys and
      // its failure counts.
      if (!login_) login_ = std::make_unique<SshLogin>(session_, settings_.user, settings_.host, settings_.ssh_dir);
      switch (login_->Advance(typed, shown)) {
        case SshProgress::kServer:
          return WaitForServer();
        case SshProgress::kUser:
          // A person may take as long as they like to answer. The next wait for the server starts
          // a fresh deadline.
          server_deadline_ = 0;
          return false;
        case SshProgress::kFailed:
          return End(login_->reason());
        case SshProgress::kDone:
          // The login's object goes as soon as it has succeeded, and its destructor frees any key
          // still loaded.
          login_.reset();
          step_ = Step::kOpenChannel;
          moved = true;
          break;
      }
      break;
    case Step::kOpenChannel: {
      // This step is run again after each SSH_AGAIN, so the channel is created on the first pass
      // and reused on the others.
      if (channel_ == nullptr) channel_ = ssh_channel_new(session_);
      if (channel_ == nullptr) return End(Error());
      int rc = ssh_channel_open_session(channel_);
      if (rc == SSH_AGAIN) return WaitForServer();
      if (rc != SSH_OK) return End("no session channel: " + Error());
      step_ = Step::kPty;
      moved = true;
      break;
    }
    case Step::kPty: {
      // A refusal is not the end while the connection holds: the shell is still asked for, and
      // pty_ stays unset so that no size changes are sent.
      int rc = ssh_channel_request_pty_size(channel_, "ansi", settings_.columns, settings_.rows);
      if (rc == SSH_AGAIN) return WaitForServer();
      if (rc == SSH_OK) {
        pty_ = true;
        pty_columns_ = settings_.columns;
        pty_rows_ = settings_.rows;
      } else if (!ssh_is_connected(session_)) {
        return End(Error());
      } else {
        ShowRemoteText(shown, "The server gave no terminal (pty request refused).\n");
      }
      step_ = Step::kShell;
      moved = true;
      break;
    }
    case Step::kShell: {
      int rc = ssh_channel_request_shell(channel_);
      if (rc == SSH_AGAIN) return WaitForServer();
      if (rc != SSH_OK) return End("no shell: " + Error());
      // Has to be set before SetTerminalSize, which sends nothing in any other state.
      step_ = Step::kOpen;
      // The terminal may have changed size while the shell was asked for.
      SetTerminalSize(settings_.columns, settings_.rows);
      moved = true;
      break;
    }
    case Step::kOpen:
      return Pump(typed, shown, receive);
    case Step::kEnded:
      return false;
  }
  // Progress to another step ends the wait for the server; a step that is merely repeated keeps
  // its deadline.
  if (step_ != before) server_deadline_ = 0;
  return moved;
}

bool SshSession::CheckHostKey(ByteQueue& typed, ByteQueue& shown) {
  const std::string name = KnownName();
  const std::string file = (settings_.ssh_dir / "known_hosts").string();
  // This check stands before kLogin, so no password or key is offered to a server whose key does
  // not match the one on file. SSH_KNOWN_HOSTS_OTHER means a key of another type is on file, and
  // is refused like a changed one.
  switch (ssh_session_is_known_server(session_)) {
    case SSH_KNOWN_HOSTS_OK:
      step_ = Step::kLogin;
      return true;
    case SSH_KNOWN_HOSTS_CHANGED:
    case SSH_KNOWN_HOSTS_OTHER:
      ShowRemoteText(shown,
                     "\n@@@ WARNING: THE HOST KEY OF " + name + " HAS CHANGED! @@@\n"
                     "Someone may be listening in on this call, or the server has a new key.\n"
                     "The call is refused. If the new key is expected, remove the old one from\n" +
                         file + " (ssh-keygen -R '" + name + "').\n");
      return End("the host key has changed");
    case SSH_KNOWN_HOSTS_UNKNOWN:
    case SSH_KNOWN_HOSTS_NOT_FOUND: {
      ssh_key key = nullptr;
      unsigned char* hash = nullptr;
      size_t length = 0;
      // These texts are shown if the key or its hash cannot be had; the question is asked all the
      // same.
      std::string type = "host", fingerprint = "(unknown)";
      if (ssh_get_server_publickey(session_, &key) == SSH_OK) {
        type = KeyTypeName(key);
        if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) == SSH_OK) {
          if (char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length)) {
            fingerprint = text;
            ssh_string_free_char(text);
          }
          ssh_clean_pubkey_hash(&hash);
        }
        ssh_key_free(key);
      }
      ShowRemoteText(shown, "\nThe authenticity of host '" + name + "' can't be established.\n" + type +
                                " key fingerprint is " + fingerprint + ".\nAccept the key and remember it in " +
                                file + " (yes/no)? ");
      answer_.Start(true, typed);
      step_ = Step::kHostKeyAnswer;
      return true;
    }
    case SSH_KNOWN_HOSTS_ERROR:
      break;
  }
  return End("cannot check the host key: " + Error());
}

// Takes "yes" or "y" in any letter case as consent. An empty line or other text is not consent and
// repeats the question, with step_ unchanged.
bool SshSession::AnswerHostKey(ByteQueue& typed, ByteQueue& shown) {
  if (!answer_.Take(typed, shown)) return WaitForUser();
  const std::string answer = Lowered(answer_.text());
  answer_.Clear();
  if (answer == "no" || answer == "n") {
    ShowRemoteText(shown, "Host key not accepted.\n");
    return End("host key not accepted");
  }
  if (answer != "yes" && answer != "y") {
    ShowRemoteText(shown, "Please type 'yes' or 'no': ");
    answer_.Start(true, typed);
    return true;
  }
  std::error_code ec;
  // The directory must exist before the key is written to it. Access is narrowed to the owner just
  // for a directory missing until now; an existing one keeps its mode.
  if (!std::filesystem::exists(settings_.ssh_dir, ec)) {
    std::filesystem::create_directories(settings_.ssh_dir, ec);
    chmod(settings_.ssh_dir.c_str(), 0700);
  }
  // A failure to save is reported but does not stop the login, so the same question will come up
  // on the next call to this host.
  if (ssh_session_update_known_hosts(session_) == SSH_OK)
    ShowRemoteText(shown, "Added '" + KnownName() + "' to the list of known hosts.\n");
  else
    ShowRemoteText(shown, "Could not remember the key: " + Error() + "\n");
  step_ = Step::kLogin;
  return true;
}

// Moves bytes both ways for one pass and returns false on every path, so Service does not loop on
// an open session.
bool SshSession::Pump(ByteQueue& typed, ByteQueue& shown, bool receive) {
  // Keys to the far end, as far as the channel's window and the socket take them.
  while (!typed.empty()) {
    if (ssh_get_poll_flags(session_) & SSH_WRITE_PENDING) {
      ssh_blocking_flush(session_, 0);
      // While the socket is still full, keys stay in typed rather than pile up inside libssh.
      if (ssh_get_poll_flags(session_) & SSH_WRITE_PENDING) break;
    }
    uint32_t window = ssh_channel_window_size(channel_);
    if (window == 0) break;
    auto [data, count] = typed.Front();
    // Takes the smallest limit: 50000 bytes waiting with a window of 40000 gives a write of 32768,
    // and the loop comes round for the rest.
    count = std::min<size_t>({count, window, 32768});
    int n = ssh_channel_write(channel_, data, static_cast<uint32_t>(count));
    if (n < 0) return End(Error());
    if (n == 0) break;
    // Drops what libssh took and no more, so the remainder of a short write is sent next time.
    typed.Drop(static_cast<size_t>(n));
  }
  // The far end's bytes, while the terminal has room for them.
  bool eof = false;
  while (receive && shown.space() >= 1024) {
    uint8_t buffer[16384];
    // Never reads more than shown can hold: 3000 bytes of space asks for 3000, while 20000 is held
    // to the buffer's 16384.
    const uint32_t want = static_cast<uint32_t>(std::min(sizeof buffer, shown.space()));
    int n = ssh_channel_read_nonblocking(channel_, buffer, want, 0);
    // The last argument picks the stream: stderr is read when stdout has nothing, and both go to
    // the same screen.
    if (n == 0) n = ssh_channel_read_nonblocking(channel_, buffer, want, 1);
    if (n > 0) {
      shown.Push(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n == SSH_EOF) {
      eof = true;
    } else if (n < 0) {
      return End(Error());
    } else if (ssh_channel_poll(channel_, 0) > 0) {
      continue;  // looking at stderr took in more of stdout: the socket will not say so again
    }
    break;
  }
  // What libssh has taken off the socket already will not make it readable
  // again: while the terminal cannot take it, look again shortly.
  // (stderr first: polling an empty buffer takes in packets, and those are stdout's.)
  const bool backlog = (!receive || shown.space() < 1024) &&
                       (ssh_channel_poll(channel_, 1) > 0 || ssh_channel_poll(channel_, 0) > 0);
  // A fixed time, not "10 ms from whenever asked": the machine asks often.
  backlog_until_ = backlog ? LineClockMicros() + 10'000 : 0;
  if (!receive) return false;  // the end, if it has come, is noticed once the terminal takes more
  // The end is held back while a backlog remains, so the far end's last output reaches the
  // terminal before the session closes.
  if (!backlog && (eof || ssh_channel_is_eof(channel_) || ssh_channel_is_closed(channel_) || !ssh_is_connected(session_)))
    return End("closed by the far end");
  return false;
}

}  // namespace host
