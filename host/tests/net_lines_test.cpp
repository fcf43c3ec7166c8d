// tcp: and telnet: lines against real peers on 127.0.0.1.
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include "host/line_backends.h"
#include "host/tcp_line.h"
#include "host/tests/line_test_util.h"

namespace host {
namespace {

using testing::Contains;
using testing::Peer;
using testing::Pump;
using testing::RefusingPort;
using testing::Send;

// Builds lines by kind and argument, as the program would, and runs them against peers on the
// loopback address. Raising DTR places the call, dropping it hangs up, and carrier follows the
// connection; RTS decides whether received data is delivered. Between these steps the tests pump
// the line until the wanted bytes or state appear. A failed or ended call writes a NO CARRIER
// notice into the received data, so many checks compare that text whole. The last test covers just
// which lines can be made and with what error.
std::unique_ptr<pc::LineBackend> Make(const std::string& kind, const std::string& argument) {
  std::string error;
  auto line = MakeLineBackend(LineSpec{kind, argument}, BackendOptions{}, error);
  EXPECT_TRUE(line) << error;
  return line;
}

// The call lasts as long as DTR is up: no carrier before it rises, and none as soon as it falls.
TEST(TcpLine, DtrPlacesAndEndsTheCall) {
  Peer peer("echo");
  ASSERT_NE(peer.port, 0);
  auto line = Make("tcp", "127.0.0.1:" + std::to_string(peer.port));
  std::string got;
  EXPECT_FALSE(line->Status().dcd);
  line->SetControl(true, true);
  ASSERT_TRUE(Pump(*line, got, [&] { return line->Status().dcd; }));
  EXPECT_GE(line->DirectChildFd(), 0);  // raw: a child program may use the socket itself
  std::string all;
  // Every byte value, so a raw line that treated NUL, CR or 0xFF specially would be caught.
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  Send(*line, all);
  ASSERT_TRUE(Pump(*line, got, [&] { return got.size() >= all.size(); }));
  EXPECT_EQ(got, all);
  line->SetControl(false, true);
  EXPECT_FALSE(line->Status().dcd);
  // The peer counted exactly the 256 bytes sent, so nothing was added or lost on the way out.
  EXPECT_EQ(peer.WaitFor("EOF", 5000), "EOF 256");
}

TEST(TcpLine, NamesAreLookedUpWithoutBlocking) {
  Peer peer("echo");  // listens on 127.0.0.1 only: "localhost" may offer ::1 first
  auto line = Make("tcp", "localhost:" + std::to_string(peer.port));
  std::string got;
  line->SetControl(true, true);
  ASSERT_TRUE(Pump(*line, got, [&] { return line->Status().dcd; }));
  Send(*line, "ping");
  // Equality, not a search: a notice about a failed first address would show up here.
  ASSERT_TRUE(Pump(*line, got, [&] { return got == "ping"; }));
}

// Looks for the end of the notice rather than its start, so a notice that is only partly delivered
// isn't compared too early.
bool NoticeSaid(const std::string& got) { return Contains(got, ")\r\n"); }

TEST(TcpLine, FarEndHangingUpDropsCarrierAfterItsDataThenSaysNoCarrier) {
  Peer peer("greet");
  const std::string where = "127.0.0.1:" + std::to_string(peer.port);
  auto line = Make("tcp", where);
  std::string got;
  line->SetControl(true, true);
  // Waits for both the notice and the loss of carrier. The text then proves the peer's data came
  // out ahead of the notice.
  ASSERT_TRUE(Pump(*line, got, [&] { return NoticeSaid(got) && !line->Status().dcd; })) << got;
  EXPECT_EQ(got, "HELLO\r\n\r\nNO CARRIER (tcp:" + where + ": closed by the far end)\r\n");
}

// One NO CARRIER line per attempt, each rise of DTR being one.
TEST(TcpLine, CallsThatCannotBeMadeSayWhyOncePerAttempt) {
  RefusingPort refusing;
  ASSERT_NE(refusing.port, 0);
  const std::string refused = "127.0.0.1:" + std::to_string(refusing.port);
  struct Case {
    std::string kind, where;
    CallOutcome outcome;
    std::string reason;
  };
  // ssh and rlogin rows fail while connecting, so they give the same reasons as tcp. The reason is
  // checked twice, as an outcome for code and as words for the user.
  const Case cases[] = {
      {"tcp", refused, CallOutcome::kRefused, "connection refused"},
      {"telnet", refused, CallOutcome::kRefused, "connection refused"},
      // A name the resolver rejects without asking the network.
      {"tcp", "no such host:23", CallOutcome::kNoSuchHost, "unknown host"},
      {"ssh", "sysop@" + refused, CallOutcome::kRefused, "connection refused"},
      {"rlogin", "guest@" + refused, CallOutcome::kRefused, "connection refused"},
      {"ssh", "no such host:22", CallOutcome::kNoSuchHost, "unknown host"},
  };
  for (const Case& c : cases) {
    auto line = Make(c.kind, c.where);
    auto* tcp = dynamic_cast<TcpLine*>(line.get());
    // The notice repeats the kind and address just as they were given, user name included.
    const std::string notice = "\r\nNO CARRIER (" + c.kind + ":" + c.where + ": " + c.reason + ")\r\n";
    std::string got;
    line->SetControl(true, true);
    ASSERT_TRUE(Pump(*line, got, [&] { return NoticeSaid(got); })) << c.where;
    EXPECT_EQ(tcp->link().failure(), c.outcome) << c.where;
    EXPECT_FALSE(line->Status().dcd);
    // Dropping and raising DTR makes a second attempt on the same line object.
    line->SetControl(false, true);
    line->SetControl(true, true);
    // The first notice is still in got, so the search starts behind it. The size test comes first
    // because substr throws when its start lies past the end.
    ASSERT_TRUE(Pump(*line, got, [&] { return got.size() > notice.size() && NoticeSaid(got.substr(notice.size())); }));
    // Exactly two notices: one for each attempt, with no repeats while DTR stayed up.
    EXPECT_EQ(got, notice + notice);
  }
}

// RTS low: the socket is not read, so TCP holds the far end; nothing is
// delivered until RTS is up again, and then nothing is missing.
TEST(TcpLine, NothingIsReadWhileRtsIsLow) {
  Peer peer("greet");
  const std::string where = "127.0.0.1:" + std::to_string(peer.port);
  auto line = Make("tcp", where);
  std::string got;
  line->SetControl(true, false);
  ASSERT_TRUE(Pump(*line, got, [&] { return line->Status().dcd; }));
  // FIONREAD gives the bytes waiting in the socket. "HELLO\r\n" is 7 bytes, so once this holds the
  // greeting has arrived, and an empty got means the line left it there.
  ASSERT_TRUE(Pump(*line, got, [&] {
    int waiting = 0;
    return ioctl(line->DirectChildFd(), FIONREAD, &waiting) == 0 && waiting >= 7;
  }));
  EXPECT_EQ(got, "");
  // Asking for POLLIN here would make poll return at once, again and again, for data the line will
  // not take.
  EXPECT_EQ(line->PollEvents() & POLLIN, 0);
  // The end of the stream lies behind the unread data, so the line can't have seen the far end
  // close.
  EXPECT_TRUE(line->Status().dcd);
  line->SetControl(true, true);
  ASSERT_TRUE(Pump(*line, got, [&] { return NoticeSaid(got); }));
  EXPECT_EQ(got, "HELLO\r\n\r\nNO CARRIER (tcp:" + where + ": closed by the far end)\r\n");
}

TEST(TelnetLine, NegotiatesAndCarriesAllByteValues) {
  Peer peer("telnet");
  auto line = Make("telnet", "127.0.0.1:" + std::to_string(peer.port));
  auto* tcp = dynamic_cast<TcpLine*>(line.get());
  std::string got;
  line->SetControl(true, true);
  // Waits until binary is agreed in both directions. Before that a CR needs a NUL after it on the
  // wire, and the byte count below would not hold.
  ASSERT_TRUE(Pump(*line, got, [&] {
    return tcp->link().telnet().remote_enabled(telnet::kOptBinary) &&
           tcp->link().telnet().local_enabled(telnet::kOptBinary) &&
           tcp->link().telnet().remote_enabled(telnet::kOptEcho);
  }));
  EXPECT_EQ(line->DirectChildFd(), -1);  // telnet needs the codec in the path
  std::string all;
  for (int round = 0; round < 4; ++round)
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  Send(*line, all);
  ASSERT_TRUE(Pump(*line, got, [&] { return got.size() >= all.size(); }));
  EXPECT_EQ(got, all);
  line->SetControl(false, true);
  std::string report;
  // Four rounds of 256 make 1024 bytes with four 0xFF among them, each sent twice: 1028 at the
  // peer.
  ASSERT_EQ(peer.WaitFor("EOF", 5000, &report), "EOF " + std::to_string(all.size() + 4));  // IAC doubled
  // Telnet option 1 is echo and option 0 is binary transmission.
  EXPECT_TRUE(Contains(report, "NEG DO 1\n")) << report;
  EXPECT_TRUE(Contains(report, "NEG WILL 0\n")) << report;
  EXPECT_TRUE(Contains(report, "NEG DO 0\n")) << report;
}

// Without binary the line falls back to telnet's text rules for CR, and the user's bytes must
// still come through unchanged.
TEST(TelnetLine, CopesWithServerRefusingBinary) {
  Peer peer("nobinary");
  auto line = Make("telnet", "127.0.0.1:" + std::to_string(peer.port));
  auto* tcp = dynamic_cast<TcpLine*>(line.get());
  std::string got;
  line->SetControl(true, true);
  // Echo is agreed even though binary is refused, so it shows that negotiation has got going.
  ASSERT_TRUE(Pump(*line, got, [&] { return tcp->link().telnet().remote_enabled(telnet::kOptEcho); }));
  Pump(*line, got, [] { return false; }, 200);  // let the refusals arrive
  EXPECT_FALSE(tcp->link().telnet().local_enabled(telnet::kOptBinary));
  Send(*line, std::string("hi\r\xff", 4));
  // CR went as CR NUL and came back as a bare CR; IAC survived both ways.
  ASSERT_TRUE(Pump(*line, got, [&] { return got.size() >= 4; }));
  EXPECT_EQ(got, std::string("hi\r\xff", 4));
}

// TCP normally sets an urgent byte aside from ordinary reads, which would lose the 0xF2 on the raw
// line. The exact comparison catches that, and on telnet it catches a DM left over as data.
TEST(NetLines, UrgentDataStaysInTheStream) {
  // Telnet drops the server's Synch (IAC DM) whole; a raw line keeps every byte.
  for (const auto& [kind, expected] : {std::pair<std::string, std::string>{"telnet", "beforeafter"},
                                       {"tcp", "before\xff\xf2" "after"}}) {
    Peer peer("urgent");
    auto line = Make(kind, "127.0.0.1:" + std::to_string(peer.port));
    line->SetControl(true, true);
    std::string got;
    ASSERT_TRUE(Pump(*line, got, [&] { return Contains(got, "after"); })) << kind << ": " << got;
    EXPECT_EQ(got, expected) << kind;
  }
}

// Making a line does not place a call, as DTR is never raised here, so the tcp and telnet rows
// need no listener.
TEST(LineBackends, KindsAndErrors) {
  struct Case {
    LineSpec line_spec;
    bool made;
    const char* error_part;
  };
  // "none" gives no line but is not an error, so the message must stay empty. /dev/null exists and
  // opens, so it gets past the first serial check and fails for not being a terminal.
  const Case cases[] = {
      {{"none", ""}, false, ""},
      {{"modem", ""}, true, ""},
      {{"tcp", "localhost:23"}, true, ""},
      {{"telnet", "[::1]:2323"}, true, ""},
      {{"exec", "cat"}, true, ""},
      {{"tcp", "nohost"}, false, "expected HOST:PORT"},
      {{"telnet", "host:70000"}, false, "expected HOST:PORT"},
      {{"exec", ""}, false, "no command"},
      {{"serial", "/nonexistent/ttyZ9"}, false, "cannot open serial device /nonexistent/ttyZ9"},
      {{"serial", "/dev/null"}, false, "is not a serial device"},
      {{"carrier-pigeon", ""}, false, "unknown line kind 'carrier-pigeon'"},
  };
  for (const Case& c : cases) {
    std::string error;
    auto line = MakeLineBackend(c.line_spec, BackendOptions{}, error);
    EXPECT_EQ(line != nullptr, c.made) << c.line_spec.kind << ":" << c.line_spec.argument;
    EXPECT_TRUE(Contains(error, c.error_part)) << error;
    // An empty string is found in any text, so the check above proves nothing for these rows.
    if (!*c.error_part) {
      EXPECT_TRUE(error.empty()) << error;
    }
  }
}

}  // namespace
}  // namespace host
