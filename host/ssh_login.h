// Logging in to an SSH server, in this order: "none" (some servers ask for
// nothing), the ssh agent, the user's keys in ~/.ssh (id_ed25519, id_ecdsa,
// id_rsa; a passphrase is asked for when a key needs one), the server's
// keyboard-interactive questions, then a password. Each server call is made
// without blocking and made again until it completes; questions are shown
// as text from the far end and answered by what is typed, secret answers
// without echo, wiped once sent. Three wrong passwords (or rounds of
// keyboard-interactive) end the attempt, as OpenSSH's client does.
#pragma once
#include <libssh/libssh.h>

#include <filesystem>
#include <string>

#include "host/line_io.h"
#include "host/typed_answer.h"

namespace host {

enum class SshProgress {
  kServer,  // waiting for the server
  kUser,    // waiting for an answer to be typed
  kDone,    // logged in
  kFailed,  // refused; reason() says why
};

class SshLogin {
 public:
  SshLogin(ssh_session session, std::string user, std::string host, std::filesystem::path ssh_dir);
  ~SshLogin();
  SshLogin(const SshLogin&) = delete;
  SshLogin& operator=(const SshLogin&) = delete;

  // Goes on as far as it can now: typed bytes answer questions, questions
  // and the server's banner go to shown.
  SshProgress Advance(ByteQueue& typed, ByteQueue& shown);
  bool TakingSecret() const { return answer_.secret(); }
  const std::string& reason() const { return reason_; }

 private:
  enum class Step {
    kNone, kAgent, kNextKey, kOfferKey, kPassphrase, kSignKey,
    kKbdint, kKbdintAnswer, kPasswordAsk, kPasswordAnswer, kPasswordSend, kRefused,
  };
  enum class KeyLoad { kLoaded, kNeedsPassphrase, kUnreadable };

  // One step; false when it has to wait (progress_ says for whom).
  bool RunStep(ByteQueue& typed, ByteQueue& shown);
  bool Wait(SshProgress why);
  bool Fail(const std::string& why);
  bool Partial();
  void Ask(ByteQueue& typed, ByteQueue& shown, const std::string& prompt, bool echo);
  void ShowBanner(ByteQueue& shown);
  KeyLoad LoadPrivateKey(const char* passphrase);
  Step OpenPrivateKey(ByteQueue& typed, ByteQueue& shown);
  Step WithPrivateKey();
  void DropKey();

  ssh_session session_;
  std::string user_, host_;
  std::filesystem::path ssh_dir_;
  Step step_ = Step::kNone;
  SshProgress progress_ = SshProgress::kServer;
  std::string reason_;
  unsigned methods_ = 0;
  bool banner_shown_ = false;
  TypedAnswer answer_;

  size_t next_key_ = 0;
  std::filesystem::path key_path_;
  ssh_key public_key_ = nullptr;
  ssh_key private_key_ = nullptr;
  int passphrase_tries_ = 0;

  int kbdint_prompt_ = 0;
  int kbdint_failures_ = 0;
  int password_failures_ = 0;
};

// Server text for the terminal: a lone LF becomes CR LF.
void ShowRemoteText(ByteQueue& shown, const std::string& text);

}  // namespace host
