// An SSH client session on a connected socket, driven without blocking
// (libssh in non-blocking mode): the handshake; the server's host key
// checked against ~/.ssh/known_hosts (an unknown key is shown by its SHA256
// fingerprint and remembered once accepted; a changed one ends the call);
// the login (SshLogin); then a shell on a pty (TERM "ansi", the terminal's
// size) carrying bytes both ways, 8-bit clean. Questions appear as text
// from the far end and are answered by what is typed. The session ends with
// a reason: the remote's exit, a refusal, a failure.
#pragma once
#include <libssh/libssh.h>

#include <filesystem>
#include <memory>
#include <string>

#include "host/line_io.h"
#include "host/ssh_login.h"
#include "host/typed_answer.h"

namespace host {

struct SshSettings {
  std::string host;  // as dialled: known_hosts entries are kept under this name
  uint16_t port = 22;
  std::string user;
  std::filesystem::path ssh_dir;  // the user's ~/.ssh
  int columns = 80;
  int rows = 25;
};

class SshSession {
 public:
  // Waiting longer than this for the server (the handshake, an answer to a
  // request) ends the session.
  static constexpr uint64_t kServerTimeoutMicros = 30'000'000;

  // The socket stays the caller's; it must outlive the session.
  SshSession(int socket, SshSettings settings);
  ~SshSession();
  SshSession(const SshSession&) = delete;
  SshSession& operator=(const SshSession&) = delete;

  // Goes on as far as it can now. typed: bytes from the terminal (answers,
  // then data for the shell); shown: what the terminal is to show. While
  // receive is false the shell's output is left waiting (flow control).
  void Service(ByteQueue& typed, ByteQueue& shown, bool receive = true);

  bool ended() const { return step_ == Step::kEnded; }
  const std::string& reason() const { return reason_; }
  bool open() const { return step_ == Step::kOpen; }
  // Poll events for the socket; room says whether shown can take more.
  short PollEvents(bool room) const;
  uint64_t NextDeadline() const;
  bool TakingSecret() const;
  void SetTerminalSize(int columns, int rows);

 private:
  enum class Step { kConnect, kCheckHost, kHostKeyAnswer, kLogin, kOpenChannel, kPty, kShell, kOpen, kEnded };

  bool Advance(ByteQueue& typed, ByteQueue& shown, bool receive);
  bool WaitForServer();
  bool WaitForUser() { return false; }
  bool End(std::string why);
  bool CheckHostKey(ByteQueue& typed, ByteQueue& shown);
  bool AnswerHostKey(ByteQueue& typed, ByteQueue& shown);
  bool Pump(ByteQueue& typed, ByteQueue& shown, bool receive);
  std::string KnownName() const;
  std::string Error() const;

  SshSettings settings_;
  ssh_session session_ = nullptr;
  ssh_channel channel_ = nullptr;
  std::unique_ptr<SshLogin> login_;
  TypedAnswer answer_;
  Step step_ = Step::kConnect;
  std::string reason_;
  uint64_t server_deadline_ = 0;  // 0 = not waiting for the server
  uint64_t backlog_until_ = 0;    // libssh holds data the terminal had no room for: look again then
  bool pty_ = false;
  int pty_columns_ = 0, pty_rows_ = 0;
};

}  // namespace host
