// The SSH login: none, agent, keys, keyboard-interactive, password.
#include "host/ssh_login.h"

#include <cstdlib>

namespace host {

namespace {

// Keys are tried in this order: next_key_ indexes the list, and each name is looked up in
// ssh_dir_, with ".pub" added for its public half.
constexpr const char* kKeyNames[] = {"id_ed25519", "id_ecdsa", "id_rsa"};
constexpr int kMaxTries = 3;

// libssh asks this when a key file is encrypted and no passphrase was
// given: note it and decline, so the passphrase is asked on the line.
int NotePassphraseNeeded(const char* /*prompt*/, char* /*buffer*/, size_t /*length*/, int /*echo*/,
                         int /*verify*/, void* userdata) {
  *static_cast<bool*>(userdata) = true;
  // A refusal makes the import fail, so LoadPrivateKey relies on the flag set above to tell an
  // encrypted key from an unreadable one.
  return -1;
}

// Joins the names of the methods set in the mask with commas, so public key plus password gives
// "publickey,password". The refusal message uses it to show what the server would have taken.
std::string MethodNames(unsigned methods) {
  std::string names;
  auto add = [&](unsigned bit, const char* name) {
    if (!(methods & bit)) return;
    if (!names.empty()) names += ',';
    names += name;
  };
  add(SSH_AUTH_METHOD_PUBLICKEY, "publickey");
  add(SSH_AUTH_METHOD_PASSWORD, "password");
  add(SSH_AUTH_METHOD_INTERACTIVE, "keyboard-interactive");
  return names.empty() ? "no method this program offers" : names;
}

}  // namespace

// The previous byte decides whether a CR is added: "a\nb" goes out as a, CR, LF, b, while "\r\n"
// passes unchanged. That memory starts afresh with each call.
void ShowRemoteText(ByteQueue& shown, const std::string& text) {
  char previous = 0;
  for (char c : text) {
    if (c == '\n' && previous != '\r') shown.PushByte('\r');
    shown.PushByte(static_cast<uint8_t>(c));
    previous = c;
  }
}

SshLogin::SshLogin(ssh_session session, std::string user, std::string host, std::filesystem::path ssh_dir)
    : session_(session), user_(std::move(user)), host_(std::move(host)), ssh_dir_(std::move(ssh_dir)) {}

SshLogin::~SshLogin() { DropKey(); }

// Leaves both handles null, which the steps read as "not loaded yet", and restarts the passphrase
// count, since tries are counted per key.
void SshLogin::DropKey() {
  ssh_key_free(public_key_);
  ssh_key_free(private_key_);
  public_key_ = private_key_ = nullptr;
  passphrase_tries_ = 0;
}

// Runs steps until one has to wait or the login is over. The steps that stop do so through Wait or
// Fail, so progress_ is current when the loop ends.
SshProgress SshLogin::Advance(ByteQueue& typed, ByteQueue& shown) {
  while (RunStep(typed, shown)) {
  }
  return progress_;
}

// Returns false so that a step can end with "return Wait(...)". step_ is left alone, so the next
// Advance enters the same case and repeats the same libssh call, as a non-blocking call that said
// "again" requires.
bool SshLogin::Wait(SshProgress why) {
  progress_ = why;
  return false;
}

// Wipes a half-used answer along with recording the reason. step_ does not move to a final state,
// so the caller must stop calling Advance after kFailed, as SshSession does by ending.
bool SshLogin::Fail(const std::string& why) {
  reason_ = why;
  answer_.Clear();
  return Wait(SshProgress::kFailed);
}

// Some methods passed, others are still wanted: start again with what the
// server now lists.
bool SshLogin::Partial() {
  // The method list has to be read again because the server may now want something different. Keys
  // start over from the first name, but the failure counts for passwords and keyboard-interactive
  // carry on.
  methods_ = static_cast<unsigned>(ssh_userauth_list(session_, nullptr));
  DropKey();
  next_key_ = 0;
  step_ = Step::kAgent;
  return true;
}

// Puts the question on the screen and readies answer_ for it. The caller must then be in a step
// that calls answer_.Take until it reports a complete answer.
void SshLogin::Ask(ByteQueue& typed, ByteQueue& shown, const std::string& prompt, bool echo) {
  ShowRemoteText(shown, prompt);
  answer_.Start(echo, typed);
}

// The flag is set once libssh has a banner to give, so a call that comes too early leaves a later
// one free to show it. The text belongs to the caller and is freed here.
void SshLogin::ShowBanner(ByteQueue& shown) {
  if (banner_shown_) return;
  if (char* banner = ssh_get_issue_banner(session_)) {
    banner_shown_ = true;
    ShowRemoteText(shown, banner);
    ssh_string_free_char(banner);
  }
}

// Called with null it probes the file: the callback notes whether a passphrase is wanted. Called
// with a passphrase there is no callback, and a failure of whatever kind counts as a wrong
// passphrase, so the user is asked again.
SshLogin::KeyLoad SshLogin::LoadPrivateKey(const char* passphrase) {
  ssh_key_free(private_key_);
  private_key_ = nullptr;
  bool needs_passphrase = false;
  int rc = ssh_pki_import_privkey_file(key_path_.c_str(), passphrase, passphrase ? nullptr : NotePassphraseNeeded,
                                       &needs_passphrase, &private_key_);
  if (rc == SSH_OK) return KeyLoad::kLoaded;
  private_key_ = nullptr;
  return needs_passphrase || passphrase ? KeyLoad::kNeedsPassphrase : KeyLoad::kUnreadable;
}

// The private key is loaded: its public half is offered first if it has
// not been yet, else the key signs.
SshLogin::Step SshLogin::WithPrivateKey() {
  // A public key already here came from a ".pub" file and has been accepted by the server, so
  // signing is next. Without one, the public half is derived and offered, and kOfferKey then finds
  // private_key_ loaded and goes straight to signing.
  if (public_key_) return Step::kSignKey;
  if (ssh_pki_export_privkey_to_pubkey(private_key_, &public_key_) != SSH_OK) {
    public_key_ = nullptr;
    return Step::kNextKey;
  }
  return Step::kOfferKey;
}

// Loads the private key, or asks for its passphrase; a key that cannot be
// read is passed over.
SshLogin::Step SshLogin::OpenPrivateKey(ByteQueue& typed, ByteQueue& shown) {
  switch (LoadPrivateKey(nullptr)) {
    case KeyLoad::kLoaded:
      return WithPrivateKey();
    case KeyLoad::kNeedsPassphrase:
      Ask(typed, shown, "Enter passphrase for key '" + key_path_.string() + "': ", false);
      return Step::kPassphrase;
    case KeyLoad::kUnreadable:
      break;
  }
  return Step::kNextKey;
}

bool SshLogin::RunStep(ByteQueue& typed, ByteQueue& shown) {
  switch (step_) {
    case Step::kNone: {
      // This request has to come first even where it is sure to be refused: the server's refusal
      // is what fills the list that ssh_userauth_list returns.
      int rc = ssh_userauth_none(session_, nullptr);
      if (rc == SSH_AUTH_AGAIN) return Wait(SshProgress::kServer);
      ShowBanner(shown);
      if (rc == SSH_AUTH_SUCCESS) return Wait(SshProgress::kDone);
      if (rc == SSH_AUTH_ERROR) return Fail(ssh_get_error(session_));
      methods_ = static_cast<unsigned>(ssh_userauth_list(session_, nullptr));
      step_ = Step::kAgent;
      return true;
    }

    case Step::kAgent: {
      const char* agent = std::getenv("SSH_AUTH_SOCK");
      if (!(methods_ & SSH_AUTH_METHOD_PUBLICKEY) || agent == nullptr || *agent == '\0') {
        step_ = Step::kNextKey;
        return true;
      }
      int rc = ssh_userauth_agent(session_, nullptr);
      if (rc == SSH_AUTH_AGAIN) return Wait(SshProgress::kServer);
      if (rc == SSH_AUTH_SUCCESS) return Wait(SshProgress::kDone);
      if (rc == SSH_AUTH_PARTIAL) {
        Partial();
        // Overrides the kAgent that Partial has just set, so the agent is not asked a second time.
        step_ = Step::kNextKey;
        return true;
      }
      // An agent error ends the login if the connection is gone; otherwise the key files still get
      // their turn.
      if (rc == SSH_AUTH_ERROR && !ssh_is_connected(session_)) return Fail(ssh_get_error(session_));
      step_ = Step::kNextKey;  // refused, or an agent that did not answer
      return true;
    }

    case Step::kNextKey: {
      // Must come before the next key is chosen: a public key left from the last one would make
      // WithPrivateKey sign without an offer.
      DropKey();
      if (!(methods_ & SSH_AUTH_METHOD_PUBLICKEY)) {
        step_ = Step::kKbdint;
        return true;
      }
      while (next_key_ < std::size(kKeyNames)) {
        // The index moves on before the file is tested, so a missing, unreadable or refused key is
        // not picked again on the next pass. With none of the three present, the loop runs out and
        // keyboard-interactive follows.
        key_path_ = ssh_dir_ / kKeyNames[next_key_++];
        std::error_code ec;
        if (!std::filesystem::is_regular_file(key_path_, ec)) continue;
        std::string public_path = key_path_.string() + ".pub";
        // Starting from the public half lets the server turn a key down before the user is
        // troubled for its passphrase.
        if (ssh_pki_import_pubkey_file(public_path.c_str(), &public_key_) == SSH_OK) {
          step_ = Step::kOfferKey;
          return true;
        }
        public_key_ = nullptr;
        // No public half beside it: it comes from the private key.
        step_ = OpenPrivateKey(typed, shown);
        return true;
      }
      step_ = Step::kKbdint;
      return true;
    }

    case Step::kOfferKey: {
      int rc = ssh_userauth_try_publickey(session_, nullptr, public_key_);
      if (rc == SSH_AUTH_AGAIN) return Wait(SshProgress::kServer);
      if (rc == SSH_AUTH_ERROR) return Fail(ssh_get_error(session_));
      if (rc != SSH_AUTH_SUCCESS) {
        step_ = Step::kNextKey;
        return true;
      }
      step_ = private_key_ ? Step::kSignKey : OpenPrivateKey(typed, shown);
      return true;
    }

    case Step::kPassphrase: {
      if (!answer_.Take(typed, shown)) return Wait(SshProgress::kUser);
      if (answer_.text().empty()) {  // an empty answer skips the key
        answer_.Clear();
        step_ = Step::kNextKey;
        return true;
      }
      KeyLoad load = LoadPrivateKey(answer_.text().c_str());
      answer_.Clear();
      if (load != KeyLoad::kLoaded) {
        // The first and second wrong passphrases (counts 1 and 2) ask again and stay in this step;
        // the third reaches 3 and gives the key up.
        if (++passphrase_tries_ < kMaxTries) {
          Ask(typed, shown, "Bad passphrase, try again for '" + key_path_.string() + "': ", false);
          return true;
        }
        step_ = Step::kNextKey;
        return true;
      }
      step_ = WithPrivateKey();
      return true;
    }

    case Step::kSignKey: {
      int rc = ssh_userauth_publickey(session_, nullptr, private_key_);
      if (rc == SSH_AUTH_AGAIN) return Wait(SshProgress::kServer);
      if (rc == SSH_AUTH_SUCCESS) {
        DropKey();
        return Wait(SshProgress::kDone);
      }
      if (rc == SSH_AUTH_ERROR) return Fail(ssh_get_error(session_));
      if (rc == SSH_AUTH_PARTIAL) return Partial();
      step_ = Step::kNextKey;
      return true;
    }

    case Step::kKbdint: {
      if (!(methods_ & SSH_AUTH_METHOD_INTERACTIVE) || kbdint_failures_ >= kMaxTries) {
        step_ = Step::kPasswordAsk;
        return true;
      }
      int rc = ssh_userauth_kbdint(session_, nullptr, nullptr);
      if (rc == SSH_AUTH_AGAIN) return Wait(SshProgress::kServer);
      if (rc == SSH_AUTH_SUCCESS) return Wait(SshProgress::kDone);
      if (rc == SSH_AUTH_ERROR) return Fail(ssh_get_error(session_));
      if (rc == SSH_AUTH_PARTIAL) return Partial();
      if (rc == SSH_AUTH_DENIED) {
        // The step stays the same, so a denied round starts a new one until the third failure
        // sends the login on to the password.
        ++kbdint_failures_;
        return true;
      }
      // SSH_AUTH_INFO: a round of questions (possibly none).
      ShowBanner(shown);
      for (const char* text : {ssh_userauth_kbdint_getname(session_), ssh_userauth_kbdint_getinstruction(session_)})
        if (text != nullptr && *text) ShowRemoteText(shown, std::string(text) + "\n");
      kbdint_prompt_ = 0;
      // Leaving step_ at kKbdint makes the next run call ssh_userauth_kbdint again, which sends
      // the empty reply that a round without questions still needs.
      if (ssh_userauth_kbdint_getnprompts(session_) <= 0) return true;  // answered by asking again
      char echo = 0;
      const char* prompt = ssh_userauth_kbdint_getprompt(session_, 0, &echo);
      Ask(typed, shown, prompt ? prompt : "", echo != 0);
      step_ = Step::kKbdintAnswer;
      return true;
    }

    case Step::kKbdintAnswer: {
      if (!answer_.Take(typed, shown)) return Wait(SshProgress::kUser);
      int rc = ssh_userauth_kbdint_setanswer(session_, static_cast<unsigned>(kbdint_prompt_), answer_.text().c_str());
      answer_.Clear();
      if (rc < 0) return Fail(ssh_get_error(session_));
      // With two questions, the first answer moves the index to 1 and asks the second; the next
      // moves it to 2 and goes back to kKbdint.
      if (++kbdint_prompt_ < ssh_userauth_kbdint_getnprompts(session_)) {
        char echo = 0;
        const char* prompt = ssh_userauth_kbdint_getprompt(session_, static_cast<unsigned>(kbdint_prompt_), &echo);
        Ask(typed, shown, prompt ? prompt : "", echo != 0);
        return true;
      }
      step_ = Step::kKbdint;  // sends the answers
      return true;
    }

    case Step::kPasswordAsk:
      if (!(methods_ & SSH_AUTH_METHOD_PASSWORD) || password_failures_ >= kMaxTries) {
        step_ = Step::kRefused;
        return true;
      }
      Ask(typed, shown, user_ + "@" + host_ + "'s password: ", false);
      step_ = Step::kPasswordAnswer;
      return true;

    case Step::kPasswordAnswer:
      if (!answer_.Take(typed, shown)) return Wait(SshProgress::kUser);
      // Sending is a step of its own so that a repeated call does not take typed bytes again;
      // answer_ must keep the password until the server has replied.
      step_ = Step::kPasswordSend;
      return true;

    case Step::kPasswordSend: {
      int rc = ssh_userauth_password(session_, nullptr, answer_.text().c_str());
      if (rc == SSH_AUTH_AGAIN) return Wait(SshProgress::kServer);
      answer_.Clear();
      if (rc == SSH_AUTH_SUCCESS) return Wait(SshProgress::kDone);
      if (rc == SSH_AUTH_ERROR) return Fail(ssh_get_error(session_));
      if (rc == SSH_AUTH_PARTIAL) return Partial();
      // Shown after the first and second failures; after the third, kPasswordAsk leads to the
      // final refusal message instead.
      if (++password_failures_ < kMaxTries) ShowRemoteText(shown, "Permission denied, please try again.\n");
      step_ = Step::kPasswordAsk;
      return true;
    }

    case Step::kRefused:
      ShowRemoteText(shown, user_ + "@" + host_ + ": Permission denied (" + MethodNames(methods_) + ").\n");
      return Fail("login refused");
  }
  return false;
}

}  // namespace host
