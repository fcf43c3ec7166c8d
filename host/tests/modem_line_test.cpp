// The virtual modem dialling real peers on 127.0.0.1.
#include "host/modem_line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "host/line_backends.h"
#include "host/tests/line_test_util.h"

namespace host {
namespace {

using testing::Contains;
using testing::Peer;
using testing::Pump;
using testing::RefusingPort;
using testing::Send;
using testing::SkippingClock;

// Runs whole calls through ModemLine, from the typed dial command to the hang-up, against peer
// programs on the loopback address. Tests send text, then pump the line until the awaited reply or
// state shows up, and check the mode, the carrier and what the peer counted. The modem reads its
// time from a clock that tests can push forward, so guard times pass without sleeping. DTR and RTS
// must be up before results can be read, which the harness sees to when it is built.
struct Modem {
  Modem() : Modem(PhoneBook{}) {}
  // Raises DTR and RTS. With RTS low the modem holds its results back, and each Expect would time
  // out.
  explicit Modem(PhoneBook book) : line(std::move(book), nullptr, SkippingClock::Now) { line.SetControl(true, true); }
  // Sends text and services the line until expected shows up in what came back.
  bool Expect(const std::string& text, const std::string& expected, int timeout_ms = 5000) {
    // Earlier replies are dropped so that an old OK can't satisfy this wait. Afterwards received
    // holds just the answer to this text, which failing checks print.
    received.clear();
    Send(line, text);
    return Pump(line, received, [&] { return Contains(received, expected); }, timeout_ms);
  }
  // "+++" after the guard time, the guard time after it, and the modem's OK.
  bool Escape() {
    // Makes the silence before the plus signs. The second jump must come after Send, or no guard
    // time would have passed since the last plus and the escape would never fall due.
    SkippingClock::Pass(kGuard);
    received.clear();
    Send(line, "+++");
    SkippingClock::Pass(kGuard);
    return Pump(line, received, [&] { return Contains(received, "OK"); });
  }
  // S12 counts fiftieths of a second, so 50 is one second, here in microseconds.
  static constexpr uint64_t kGuard = 1'000'000;  // S12=50
  ModemLine line;
  std::string received;
};

std::string DialTo(uint16_t port) { return "ATDT127.0.0.1:" + std::to_string(port) + "\r"; }

TEST(ModemLine, DialsDataAndGuardedEscape) {
  Peer peer("echo");
  Modem m;
  ASSERT_TRUE(m.Expect("ATE0\r", "OK"));
  ASSERT_TRUE(m.Expect(DialTo(peer.port), "\r\nCONNECT 9600\r\n"));
  EXPECT_TRUE(m.line.Status().dcd);
  EXPECT_EQ(m.line.mode(), ModemLine::Mode::kOnline);

  // "+++" without the pause before it is data, however long the line then rests.
  ASSERT_TRUE(m.Expect("abc+++", "abc+++"));
  SkippingClock::Pass(2 * Modem::kGuard);
  // One pass without waiting lets the modem act on an escape if one were due; without it the mode
  // could not have changed and the check would prove nothing.
  m.line.Service(0);
  EXPECT_EQ(m.line.mode(), ModemLine::Mode::kOnline);
  EXPECT_FALSE(Contains(m.received, "OK"));

  // With the guard time on both sides it escapes; the plus signs still reach the far end.
  ASSERT_TRUE(m.Escape());
  EXPECT_EQ(m.line.mode(), ModemLine::Mode::kOnlineCommand);
  EXPECT_TRUE(m.line.Status().dcd);  // the call is still up
  // Going back online reports CONNECT again and reuses the same call; the peer sees no new
  // connection.
  ASSERT_TRUE(m.Expect("ATO\r", "CONNECT"));
  ASSERT_TRUE(m.Expect("back", "back"));
  ASSERT_TRUE(m.Escape());
  ASSERT_TRUE(m.Expect("ATH0\r", "OK"));
  EXPECT_FALSE(m.line.Status().dcd);
  // 6 + 3 + 4 + 3 = 16, so neither ATO nor ATH0, typed in command mode, reached the far end.
  EXPECT_EQ(peer.WaitFor("EOF", 5000), "EOF 16");  // "abc+++", "+++", "back", "+++"
}

// No &D command is sent, so this also pins the default reaction to DTR.
TEST(ModemLine, DtrDropHangsUpUnderAndD2) {
  Peer peer("echo");
  Modem m;
  ASSERT_TRUE(m.Expect(DialTo(peer.port), "CONNECT"));
  m.line.SetControl(false, false);
  // Carrier falls within SetControl itself; the line has not been serviced in between.
  EXPECT_FALSE(m.line.Status().dcd);
  // The result waits while RTS is low (a hang-up holds MCR at 0), as in a
  // modem whose result waits in the UART until it is read.
  uint8_t buffer[64];
  EXPECT_EQ(m.line.Receive(buffer, sizeof buffer), 0u);
  m.line.SetControl(true, true);
  std::string got;
  Pump(m.line, got, [&] { return Contains(got, "NO CARRIER"); }, 1000);
  // Compared whole: the hang-up gives one result, not one for the drop of DTR and another for the
  // closed socket.
  EXPECT_EQ(got, "\r\nNO CARRIER\r\n");
  EXPECT_EQ(peer.WaitFor("EOF", 5000), "EOF 0");
  ASSERT_TRUE(m.Expect("AT\r", "OK"));  // back in command mode
}

// Data that still echoes after DTR has dropped and risen shows the call was neither ended nor
// redialled.
TEST(ModemLine, DtrDropWithAndD0KeepsTheCall) {
  Peer peer("echo");
  Modem m;
  ASSERT_TRUE(m.Expect("AT&D0\r", "OK"));
  ASSERT_TRUE(m.Expect(DialTo(peer.port), "CONNECT"));
  m.line.SetControl(false, false);
  m.line.SetControl(true, true);
  ASSERT_TRUE(m.Expect("still", "still"));
  EXPECT_TRUE(m.line.Status().dcd);
}

// Each way a call can fail or end maps to its own result, and each must leave the modem in command
// mode with carrier off.
TEST(ModemLine, CallOutcomes) {
  Peer hold("hold", "20");
  Peer served("greet");
  RefusingPort refused;
  ASSERT_NE(refused.port, 0);
  struct Case {
    const char* name;
    std::string commands;
    const char* result;
  };
  // S7=1 cuts the wait for an answer to one second, well inside the five allowed; its own OK comes
  // first and is passed over by the search. The phone book is empty, so 555-0199 has no entry. TCP
  // can't connect to the broadcast address, so that dial fails at once. Port 70000 is above 65535,
  // which makes the URL malformed rather than unreachable.
  const Case cases[] = {
      {"refused is busy", DialTo(refused.port), "\r\nBUSY\r\n"},
      {"timeout is no answer", "ATS7=1\r" + DialTo(hold.port), "\r\nNO ANSWER\r\n"},
      {"unknown number", "ATDT 555-0199\r", "\r\nNO CARRIER\r\n"},
      {"no route is no dialtone", "ATDT255.255.255.255\r", "\r\nNO DIALTONE\r\n"},
      {"empty dial string", "ATD\r", "\r\nERROR\r\n"},
      {"malformed URL", "ATDT ssh://bbs.example.org:70000\r", "\r\nERROR\r\n"},
      {"URL of an unknown kind", "ATDT gopher://bbs.example.org\r", "\r\nERROR\r\n"},
      {"remote hangs up", DialTo(served.port), "CONNECT 9600\r\nHELLO\r\n\r\nNO CARRIER\r\n"},
      {"answer without a call", "ATA\r", "\r\nNO CARRIER\r\n"},
      {"online without a call", "ATO\r", "\r\nNO CARRIER\r\n"},
  };
  for (const Case& c : cases) {
    Modem m;
    m.Expect("ATE0\r", "OK");
    EXPECT_TRUE(m.Expect(c.commands, c.result, 5000)) << c.name << ": " << m.received;
    EXPECT_FALSE(m.line.Status().dcd) << c.name;
    EXPECT_EQ(m.line.mode(), ModemLine::Mode::kCommand) << c.name;
  }
}

TEST(ModemLine, FarEndThatHangsUpBeforeTheModemLooksStillConnected) {
  // The far end answers, sends and hangs up before the line is serviced
  // again after the dial: the call was made, so CONNECT comes before its data.
  Peer peer("late");
  ASSERT_NE(peer.port, 0);
  Modem m;
  ASSERT_TRUE(m.Expect("ATE0\r", "OK"));
  m.received.clear();
  // Sent without pumping, since Expect would service the line and notice the connection too early.
  Send(m.line, DialTo(peer.port));
  ASSERT_EQ(peer.WaitFor("CLOSED", 20000), "CLOSED");
  ASSERT_TRUE(Pump(m.line, m.received, [&] { return Contains(m.received, "NO CARRIER"); })) << m.received;
  // The whole text is compared to fix the order: CONNECT, then the data, then NO CARRIER, though
  // all three were due by the first look.
  EXPECT_EQ(m.received, "\r\nCONNECT 9600\r\nHELLO\r\n\r\nNO CARRIER\r\n");
  EXPECT_EQ(m.line.mode(), ModemLine::Mode::kCommand);
  EXPECT_FALSE(m.line.Status().dcd);
}

TEST(ModemLine, TypedCharacterAbandonsDial) {
  Peer hold("hold", "20");
  Modem m;
  m.Expect("ATE0\r", "OK");
  Send(m.line, DialTo(hold.port));
  // The condition never holds, so this just services the line for 200 ms to get the dial under
  // way.
  Pump(m.line, m.received, [] { return false; }, 200);
  EXPECT_EQ(m.line.mode(), ModemLine::Mode::kDialing);
  // The character ends the dial instead of being taken as the start of a command.
  ASSERT_TRUE(m.Expect("x", "\r\nNO CARRIER\r\n", 1000));
  EXPECT_EQ(m.line.mode(), ModemLine::Mode::kCommand);
  ASSERT_TRUE(m.Expect("AT\r", "OK"));
}

// One entry names no protocol and must be recognised as telnet from what the peer sends; the other
// says raw and must stay so.
TEST(ModemLine, PhoneBookAndTelnetDetection) {
  Peer telnet_peer("telnet");
  Peer raw_peer("echo");
  // The process id keeps test runs side by side from sharing a file.
  std::string path = ::testing::TempDir() + "phonebook-" + std::to_string(getpid());
  {
    // The inner block closes the stream, so the entries are on disk before the book is loaded.
    std::ofstream book(path);
    book << "# test systems\n"
         << "555-2000 = 127.0.0.1:" << telnet_peer.port << "\n"
         << "555-3000 = 127.0.0.1:" << raw_peer.port << " raw\n";
  }
  std::string error;
  auto line = MakeLineBackend(LineSpec{"modem", ""}, BackendOptions{path}, error);
  ASSERT_TRUE(line) << error;
  auto* modem = dynamic_cast<ModemLine*>(line.get());
  line->SetControl(true, true);
  std::string got;
  Send(*line, "ATDT 555 2000\r");
  // Waits for binary mode as well as the connection, because the bytes sent next include a CR and
  // a NUL, which plain telnet treats specially.
  ASSERT_TRUE(Pump(*line, got, [&] { return modem->link().telnet().remote_enabled(telnet::kOptBinary); }));
  EXPECT_TRUE(modem->link().telnet_active());
  EXPECT_TRUE(Contains(got, "CONNECT"));
  got.clear();
  // The explicit length keeps the NUL, where a plain literal would stop. 0xFF is telnet's IAC and
  // comes back single only if it is doubled on the wire and undone.
  Send(*line, std::string("\xff\x00\r", 3));
  ASSERT_TRUE(Pump(*line, got, [&] { return got.size() >= 3; }));
  EXPECT_EQ(got, std::string("\xff\x00\r", 3));

  std::vector<std::string> errors;
  ModemLine raw(PhoneBook::Load(path, errors));
  ASSERT_TRUE(errors.empty());
  raw.SetControl(true, true);
  got.clear();
  Send(raw, "ATE0DT5553000\r");
  ASSERT_TRUE(Pump(raw, got, [&] { return Contains(got, "CONNECT"); }));
  EXPECT_FALSE(raw.link().telnet_active());
  // A raw call can hand its socket to a child program, since no codec has to stand between.
  EXPECT_GE(raw.DirectChildFd(), 0);
  std::remove(path.c_str());
}

TEST(ModemLine, BadPhoneBookIsAClearError) {
  std::string path = ::testing::TempDir() + "badbook-" + std::to_string(getpid());
  {
    std::ofstream book(path);
    // A number and an equals sign but no address, so the line has the right shape and fails on the
    // address.
    book << "555 = \n";
  }
  std::string error;
  EXPECT_FALSE(MakeLineBackend(LineSpec{"modem", ""}, BackendOptions{path}, error));
  EXPECT_TRUE(Contains(error, path + ":1: bad address")) << error;
  EXPECT_FALSE(MakeLineBackend(LineSpec{"modem", ""}, BackendOptions{path + ".missing"}, error));
  EXPECT_TRUE(Contains(error, "cannot read phone book")) << error;
  std::remove(path.c_str());
}

}  // namespace
}  // namespace host
