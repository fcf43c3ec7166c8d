// ssh: and rlogin: lines against OpenSSH's sshd and in.rlogind on 127.0.0.1.
#include <gtest/gtest.h>

#include <fstream>

#include "host/line_backends.h"
#include "host/tcp_line.h"
#include "host/tests/line_test_util.h"
#include "host/tests/login_server.h"

namespace host {
namespace {

using testing::Contains;
using testing::LoginServer;
using testing::Peer;
using testing::Pump;
using testing::Send;

constexpr int kWait = 20000;  // ms; only a failure waits this long

// This has to be a macro: GTEST_SKIP returns from the function it is expanded in, so inside a
// helper it would leave only the helper and the test would run on without a server. It ends
// without a semicolon so that a caller can stream more text. Use it right after constructing the
// server.
#define SKIP_WITHOUT(server) \
  if (!(server).skip.empty()) GTEST_SKIP() << (server).skip

std::unique_ptr<pc::LineBackend> Make(const std::string& kind, const std::string& argument) {
  std::string error;
  auto line = MakeLineBackend(LineSpec{kind, argument}, BackendOptions{}, error);
  EXPECT_TRUE(line) << error;
  return line;
}

// A line on a call: what came back, and waits for text in it.
struct Call {
  explicit Call(std::unique_ptr<pc::LineBackend> made) : line(std::move(made)) {}
  // Searches all of got, including text from earlier waits, so waiting for the same prompt a
  // second time needs got cleared in between.
  bool Expect(const std::string& text) {
    return Pump(*line, got, [&] { return Contains(got, text); }, kWait);
  }
  // Clears got before sending, so an older prompt cannot satisfy the wait. Two things follow for
  // callers: earlier output must be checked before the next Type, and expected must not occur in a
  // command that the remote shell echoes back.
  bool Type(const std::string& text, const std::string& expected) {
    got.clear();
    Send(*line, text);
    return Expect(expected);
  }
  // Pump drains the line before it tests carrier, so text that was ready by then is already in
  // got. The NO CARRIER notice may still be on its way.
  bool CarrierDrops() {
    return Pump(*line, got, [&] { return !line->Status().dcd; }, kWait);
  }
  std::unique_ptr<pc::LineBackend> line;
  // Received since the last clear, not since the start of the call.
  std::string got;
};

// A file that cannot be opened reads as an empty string, so a missing known_hosts shows up as a
// failed comparison.
std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SshLine, UnknownKeyAcceptedAndRememberedThenKeyLoginAndShell) {
  LoginServer server("sshd", "key");
  SKIP_WITHOUT(server);
  Call call(Make("ssh", "bbsuser@" + server.address()));
  // The arguments are DTR, then RTS. Raising DTR is what places the call; RTS up lets received
  // data through.
  call.line->SetControl(true, true);
  // Carrier comes with the TCP connection, before any question.
  ASSERT_TRUE(Pump(*call.line, call.got, [&] { return call.line->Status().dcd; }, kWait));
  ASSERT_TRUE(call.Expect("(yes/no)? ")) << call.got;
  // The form known_hosts uses for a port other than 22: the host in brackets, then the port. The
  // question and the stored entry both use it.
  const std::string name = "[127.0.0.1]:" + std::to_string(server.port);
  EXPECT_TRUE(Contains(call.got, "The authenticity of host '" + name + "' can't be established.")) << call.got;
  const std::string fingerprint = LoginServer::Fingerprint(server.dir / "hostkey.pub");
  ASSERT_FALSE(fingerprint.empty());
  EXPECT_TRUE(Contains(call.got, "ED25519 key fingerprint is " + fingerprint + ".")) << call.got;
  EXPECT_FALSE(call.line->TakingSecret());  // the answer is shown as it is typed
  // Anything but yes or no repeats the question without ending the call. The echoed "maybe" lands
  // in got because Type clears before it sends.
  ASSERT_TRUE(call.Type("maybe\r", "Please type 'yes' or 'no': "));
  EXPECT_TRUE(Contains(call.got, "maybe"));
  ASSERT_TRUE(call.Type("yes\r", "bbs$ ")) << call.got;
  EXPECT_TRUE(Contains(Slurp(server.known_hosts()), name + " ssh-ed25519 "));

  // The pty: TERM ansi, 80 by 25 until the terminal says 24.
  ASSERT_TRUE(call.Type("echo \"<$TERM>\"; stty size\r", "25 80")) << call.got;
  EXPECT_TRUE(Contains(call.got, "<ansi>"));
  // Changed in the middle of a session, so the new size must reach the remote pty that is already
  // open. The call takes columns first, while stty prints rows first: 80, 24 comes back as "24
  // 80".
  call.line->SetTerminalSize(80, 24);
  ASSERT_TRUE(call.Type("stty size\r", "24 80")) << call.got;

  // The remote's exit drops carrier.
  call.got.clear();
  // Send rather than Type, since the wait that follows is for carrier and not for text.
  Send(*call.line, "exit\r");
  ASSERT_TRUE(call.CarrierDrops());

  // DTR rising again calls again; the key is known now, so no question.
  call.got.clear();
  // Only DTR falls and RTS stays up: the new call comes from the rising edge of DTR.
  call.line->SetControl(false, true);
  call.line->SetControl(true, true);
  ASSERT_TRUE(call.Expect("bbs$ ")) << call.got;
  EXPECT_FALSE(Contains(call.got, "authenticity"));
  // The next check runs without a Pump between, so carrier must be down by the time SetControl
  // returns.
  call.line->SetControl(false, true);  // DTR drop closes the session
  EXPECT_FALSE(call.line->Status().dcd);
}

// RTS low: nothing is delivered; once it rises everything comes, also what
// libssh had already taken off the socket.
TEST(SshLine, NothingIsDeliveredWhileRtsIsLow) {
  LoginServer server("sshd", "key");
  SKIP_WITHOUT(server);
  // Storing the server's own key beforehand removes the yes/no question, so the first thing to
  // wait for is the shell prompt.
  std::ofstream(server.known_hosts()) << "[127.0.0.1]:" << server.port << " " << Slurp(server.dir / "hostkey.pub");
  Call call(Make("ssh", "bbsuser@" + server.address()));
  call.line->SetControl(true, true);
  ASSERT_TRUE(call.Expect("bbs$ ")) << call.got;
  call.got.clear();
  call.line->SetControl(true, false);
  // The numbers with their CR LF come to 198,894 bytes, far more than one read takes. The quotes
  // inside do""ne keep the echoed command from matching "done"; only the output of echo spells it
  // whole.
  Send(*call.line, "seq 1 30000; echo do\"\"ne\r");
  // The condition never holds, so this services the line for the full second and its false result
  // means nothing.
  Pump(*call.line, call.got, [] { return false; }, 1000);
  EXPECT_EQ(call.got, "");
  call.line->SetControl(true, true);
  ASSERT_TRUE(call.Expect("done\r\n")) << call.got.size();
  EXPECT_TRUE(Contains(call.got, "\r\n29999\r\n30000\r\n"));
}

TEST(SshLine, ChangedHostKeyIsRefused) {
  LoginServer server("sshd", "key");
  SKIP_WITHOUT(server);
  // known_hosts remembers another key for this server.
  std::filesystem::create_directories(server.client_home() / ".ssh");
  const std::string other = (server.dir / "other").string();
  ASSERT_EQ(system(("ssh-keygen -q -t ed25519 -N '' -f " + other).c_str()), 0);
  std::string other_key = Slurp(other + ".pub");
  // Cuts the trailing comment at the last blank, leaving "ssh-ed25519 <key>". The file's newline
  // goes with it, which is why the entry below adds its own.
  other_key = other_key.substr(0, other_key.rfind(' '));
  std::ofstream(server.known_hosts()) << "[127.0.0.1]:" << server.port << " " << other_key << "\n";

  Call call(Make("ssh", "bbsuser@" + server.address()));
  call.line->SetControl(true, true);
  ASSERT_TRUE(call.CarrierDrops());
  EXPECT_TRUE(Contains(call.got, "HAS CHANGED")) << call.got;
  EXPECT_TRUE(Contains(call.got, "The call is refused.")) << call.got;
  // With a changed key there must be no question at all, or a typed "yes" could accept it.
  EXPECT_FALSE(Contains(call.got, "(yes/no)"));
  EXPECT_FALSE(Contains(call.got, "bbs$"));
  // Carrier can fall before the notice is delivered, so keep servicing the line until it comes.
  // The result is ignored because the check below reports a missing notice.
  Pump(*call.line, call.got, [&] { return Contains(call.got, "NO CARRIER"); }, kWait);
  EXPECT_TRUE(Contains(call.got, "\r\nNO CARRIER (ssh:bbsuser@" + server.address() + ": the host key has changed)\r\n"))
      << call.got;
}

// The answer to a password question is never echoed; a wrong one is asked again.
TEST(SshLine, PasswordAndKeyboardInteractiveLogins) {
  struct Case {
    const char* auth;
    const char* prompt;
  };
  // Each round starts its own server, and both rounds expect the unknown-key question first. The
  // password prompt names user and host, while in keyboard-interactive the server supplies the
  // prompt.
  for (const Case& c : {Case{"password", "bbsuser@127.0.0.1's password: "}, Case{"kbdint", "Password: "}}) {
    SCOPED_TRACE(c.auth);
    LoginServer server("sshd", c.auth);
    SKIP_WITHOUT(server);
    Call call(Make("ssh", "bbsuser@" + server.address()));
    call.line->SetControl(true, true);
    ASSERT_TRUE(call.Expect("(yes/no)? ")) << call.got;
    ASSERT_TRUE(call.Type("yes\r", c.prompt)) << call.got;
    EXPECT_TRUE(call.line->TakingSecret());
    // The same prompt is expected again, so the first one has to be gone from got before the wait.
    call.got.clear();
    Send(*call.line, "wrong guess\r");
    ASSERT_TRUE(call.Expect(c.prompt)) << call.got;
    ASSERT_TRUE(call.Type("open sesame\r", "bbs$ ")) << call.got;
    EXPECT_FALSE(call.line->TakingSecret());
    EXPECT_FALSE(Contains(call.got, "sesame"));
    EXPECT_FALSE(Contains(call.got, "guess"));
  }
}

TEST(SshLine, RefusedLoginDropsCarrier) {
  LoginServer server("sshd", "password");
  SKIP_WITHOUT(server);
  Call call(Make("ssh", "bbsuser@" + server.address()));
  call.line->SetControl(true, true);
  ASSERT_TRUE(call.Expect("(yes/no)? "));
  ASSERT_TRUE(call.Type("yes\r", "password: "));
  // Three wrong answers end the login. The first two each bring a new prompt; the third brings
  // none, so it is sent separately below.
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(call.Type("nope\r", "password: "));
  Send(*call.line, "nope\r");
  ASSERT_TRUE(call.Expect(": login refused)\r\n")) << call.got;
  EXPECT_FALSE(call.line->Status().dcd);
  EXPECT_TRUE(Contains(call.got, "Permission denied (publickey,password).")) << call.got;
}

TEST(SshLine, KeyWithAPassphrase) {
  LoginServer server("sshd", "key");
  SKIP_WITHOUT(server);
  const std::string key = (server.client_home() / ".ssh" / "id_ed25519").string();
  // Rewrites the key file in place, from an empty passphrase to a new one. The key pair itself is
  // unchanged, so the server still accepts it.
  ASSERT_EQ(system(("ssh-keygen -q -p -P '' -N 'pass phrase' -f " + key + " > /dev/null").c_str()), 0);
  Call call(Make("ssh", "bbsuser@" + server.address()));
  call.line->SetControl(true, true);
  ASSERT_TRUE(call.Expect("(yes/no)? "));
  ASSERT_TRUE(call.Type("yes\r", "Enter passphrase for key '" + key + "': ")) << call.got;
  EXPECT_TRUE(call.line->TakingSecret());
  ASSERT_TRUE(call.Type("wrong\r", "Bad passphrase, try again for '" + key + "': ")) << call.got;
  ASSERT_TRUE(call.Type("pass phrase\r", "bbs$ ")) << call.got;
  EXPECT_FALSE(Contains(call.got, "phrase\r"));
}

TEST(SshLine, AgentIsAskedFirst) {
  LoginServer server("sshd", "key");
  SKIP_WITHOUT(server);
  if (access("/usr/bin/ssh-agent", X_OK) != 0) GTEST_SKIP() << "ssh-agent is not installed";
  // The key lives only in an agent: nothing in ~/.ssh.
  const std::string key = (server.dir / "agent-key").string();
  std::filesystem::rename(server.client_home() / ".ssh" / "id_ed25519", key);
  std::filesystem::remove(server.client_home() / ".ssh" / "id_ed25519.pub");
  const std::string socket_path = (server.dir / "agent.sock").string();
  ASSERT_EQ(system(("ssh-agent -a " + socket_path + " > /dev/null").c_str()), 0);
  // Set before both ssh-add and the call, since each finds the agent through this variable.
  setenv("SSH_AUTH_SOCK", socket_path.c_str(), 1);
  ASSERT_EQ(system(("ssh-add -q " + key + " 2>/dev/null").c_str()), 0);
  Call call(Make("ssh", "bbsuser@" + server.address()));
  call.line->SetControl(true, true);
  ASSERT_TRUE(call.Expect("(yes/no)? "));
  // Kept in a variable because a failing ASSERT would return here and leave SSH_AUTH_SOCK set for
  // the tests that follow.
  const bool logged_in = call.Type("yes\r", "bbs$ ");
  system(("SSH_AUTH_SOCK=" + socket_path + " ssh-agent -k > /dev/null 2>&1").c_str());
  unsetenv("SSH_AUTH_SOCK");
  EXPECT_TRUE(logged_in) << call.got;
}

// Through the virtual modem CONNECT comes with the TCP connection, so what
// is typed for the host key and the login is data for the call.
TEST(SshLine, VirtualModemDialsAnSshUrl) {
  LoginServer server("sshd", "password");
  SKIP_WITHOUT(server);
  Call call(Make("modem", ""));
  call.line->SetControl(true, true);
  // Turns off the modem's command echo, so later matches come from its replies or the far end, not
  // from the typed dial command.
  ASSERT_TRUE(call.Type("ATE0\r", "OK"));
  ASSERT_TRUE(call.Type("ATDT ssh://bbsuser@" + server.address() + "\r", "(yes/no)? ")) << call.got;
  EXPECT_TRUE(Contains(call.got, "\r\nCONNECT 9600\r\n"));
  EXPECT_TRUE(call.line->Status().dcd);
  ASSERT_TRUE(call.Type("yes\r", "password: ")) << call.got;
  EXPECT_TRUE(call.line->TakingSecret());
  ASSERT_TRUE(call.Type("open sesame\r", "bbs$ ")) << call.got;
  // The modem reports the end in its own plain form, without the line name and reason that a
  // direct ssh: line gives.
  ASSERT_TRUE(call.Type("exit\r", "\r\nNO CARRIER\r\n")) << call.got;
  EXPECT_FALSE(call.line->Status().dcd);
}

// Calls that die early: each ends with carrier down and a reason.
TEST(SshLine, ServerClosingDuringTheHandshake) {
  Peer peer("greet");  // "HELLO", then it hangs up: no SSH there
  Call call(Make("ssh", "127.0.0.1:" + std::to_string(peer.port)));
  call.line->SetControl(true, true);
  // Left open after the colon: the test fixes the line's name but not the wording of the reason.
  const std::string notice = "\r\nNO CARRIER (ssh:127.0.0.1:" + std::to_string(peer.port) + ": ";
  ASSERT_TRUE(Pump(*call.line, call.got, [&] { return Contains(call.got, ")\r\n"); }, kWait)) << call.got;
  EXPECT_FALSE(call.line->Status().dcd);
  EXPECT_TRUE(Contains(call.got, notice)) << call.got;
}

TEST(RloginLine, HandshakeWindowSizeAndShell) {
  LoginServer server("rlogind");
  SKIP_WITHOUT(server);
  Call call(Make("rlogin", "bbsuser@" + server.address()));
  call.line->SetControl(true, true);
  ASSERT_TRUE(call.Expect("bbs$ ")) << call.got << server.Log();  // trusted by .rhosts: no password
  EXPECT_NE(call.got.front(), '\0');  // the server's NUL is the protocol's, not data
  ASSERT_TRUE(call.Type("echo \"<$TERM>\"; stty size\r", "25 80")) << call.got;
  EXPECT_TRUE(Contains(call.got, "<ansi>"));
  call.line->SetTerminalSize(80, 24);
  ASSERT_TRUE(call.Type("stty size\r", "24 80")) << call.got;
  // 8-bit clean: every byte value from the far end arrives as it was sent.
  std::string all;
  // Two rounds make 512 bytes, so the pattern also contains 0xFF followed by 0x00, where the first
  // round meets the second.
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  // Written to the remote user's home, where the login shell starts, so the command below can name
  // the file without a path.
  std::ofstream(server.dir / "home" / "all.bin", std::ios::binary) << all;
  // Raw mode stops the remote pty from turning each 0x0A into CR LF, which would break the byte
  // comparison. stty sane must come before the echo, or "done" would end in a bare LF and never
  // match.
  ASSERT_TRUE(call.Type("stty raw -echo; cat all.bin; stty sane; echo do\"\"ne\r", "done\r\n")) << call.got;
  EXPECT_TRUE(Contains(call.got, all)) << ::testing::PrintToString(call.got);
  call.got.clear();
  Send(*call.line, "exit\r");
  ASSERT_TRUE(call.CarrierDrops());
}

TEST(RloginLine, VirtualModemDialsAnRloginUrl) {
  LoginServer server("rlogind");
  SKIP_WITHOUT(server);
  Call call(Make("modem", ""));
  call.line->SetControl(true, true);
  // Given before any call exists, so the size has to be kept through dialing and handed to the
  // rlogin session; the stty check below shows 24 rows instead of the default 25.
  call.line->SetTerminalSize(80, 24);
  ASSERT_TRUE(call.Type("ATE0\r", "OK"));
  ASSERT_TRUE(call.Type("ATDT rlogin://bbsuser@" + server.address() + "\r", "bbs$ ")) << call.got;
  EXPECT_TRUE(Contains(call.got, "\r\nCONNECT 9600\r\n"));
  ASSERT_TRUE(call.Type("stty size\r", "24 80")) << call.got;
  ASSERT_TRUE(call.Type("exit\r", "\r\nNO CARRIER\r\n")) << call.got;
}

}  // namespace
}  // namespace host
