// The virtual modem answering TCP calls (comN.listen): rings, S0 and S1,
// ATA, data both ways, a busy line refusing, hang-ups on either side.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <functional>

#include "host/line_backends.h"
#include "host/modem_line.h"
#include "host/tests/line_test_util.h"

namespace host {
namespace {

using testing::Contains;
using testing::Pump;
using testing::Send;
using testing::SkippingClock;

uint16_t FreePort() {
  UniqueFd fd(socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof addr;
  bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), size);
  getsockname(fd.get(), reinterpret_cast<sockaddr*>(&addr), &size);
  return ntohs(addr.sin_port);
}

// A caller with a plain socket; connected is false when the call was refused.
struct Caller {
  explicit Caller(uint16_t port) : fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    connected = connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  void Say(const std::string& text) { ASSERT_EQ(send(fd.get(), text.data(), text.size(), MSG_NOSIGNAL), ssize_t(text.size())); }
  // What comes within the time, or until the far end closes.
  std::string Hear(size_t want, int timeout_ms = 5000, bool* closed = nullptr) {
    std::string got;
    uint64_t end = LineClockMicros() + uint64_t(timeout_ms) * 1000;
    while (got.size() < want && LineClockMicros() < end) {
      pollfd pfd{fd.get(), POLLIN, 0};
      if (poll(&pfd, 1, 50) <= 0) continue;
      char buffer[4096];
      ssize_t n = recv(fd.get(), buffer, sizeof buffer, 0);
      if (n <= 0) {
        if (closed) *closed = true;
        break;
      }
      got.append(buffer, size_t(n));
    }
    return got;
  }
  UniqueFd fd;
  bool connected = false;
};

struct AnsweringModem {
  explicit AnsweringModem(uint16_t listen_port) {
    std::string error;
    auto listener = CallListener::Open(HostPort{"127.0.0.1", listen_port}, error);
    EXPECT_TRUE(listener) << error;
    auto answering = std::make_unique<ModemLine>(PhoneBook{}, std::move(listener), SkippingClock::Now);
    modem = answering.get();
    line = std::move(answering);
    line->SetControl(true, true);
    Expect("ATE0\r", "OK");
  }
  bool Expect(const std::string& text, const std::string& expected, int timeout_ms = 5000) {
    received.clear();
    Send(*line, text);
    return Wait(expected, timeout_ms);
  }
  bool Wait(const std::string& expected, int timeout_ms = 5000) {
    return Pump(*line, received, [&] { return Contains(received, expected); }, timeout_ms);
  }
  std::unique_ptr<pc::LineBackend> line;
  ModemLine* modem = nullptr;
  std::string received;
};

TEST(ModemAnswer, RingsAnswersCarriesDataRefusesASecondCallerAndHangsUp) {
  const uint16_t port = FreePort();
  AnsweringModem m(port);
  Caller caller(port);
  ASSERT_TRUE(caller.connected);
  ASSERT_TRUE(m.Wait("\r\nRING\r\n")) << m.received;
  EXPECT_TRUE(m.line->Status().ri);
  EXPECT_FALSE(m.line->Status().dcd);
  ASSERT_TRUE(m.Expect("ATS1?\r", "001"));

  // Someone else calling meanwhile finds the line busy.
  Caller second(port);
  EXPECT_FALSE(second.connected);

  ASSERT_TRUE(m.Expect("ATA\r", "\r\nCONNECT 9600\r\n"));
  EXPECT_TRUE(m.line->Status().dcd);
  EXPECT_EQ(m.modem->mode(), ModemLine::Mode::kOnline);
  EXPECT_GE(m.line->DirectChildFd(), 0);  // a raw call: a child program may use the socket

  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  caller.Say(all);
  m.received.clear();
  ASSERT_TRUE(Pump(*m.line, m.received, [&] { return m.received.size() >= all.size(); }));
  EXPECT_EQ(m.received, all);
  Send(*m.line, all);
  Pump(*m.line, m.received, [] { return false; }, 50);
  EXPECT_EQ(caller.Hear(all.size()), all);

  Caller third(port);
  EXPECT_FALSE(third.connected);

  // ATH (after the escape) hangs up: the caller's line goes dead.
  m.line->SetControl(false, true);  // or a DTR drop, as here
  bool closed = false;
  caller.Hear(1, 5000, &closed);
  EXPECT_TRUE(closed);
  EXPECT_FALSE(m.line->Status().dcd);
  m.line->SetControl(true, true);

  // Free again: the next caller rings.
  Caller next(port);
  ASSERT_TRUE(next.connected);
  ASSERT_TRUE(m.Wait("RING")) << m.received;
}

TEST(ModemAnswer, AutoAnswerAfterS0RingsAndCallerGivingUp) {
  const uint16_t port = FreePort();
  AnsweringModem m(port);
  {
    Caller quitter(port);
    ASSERT_TRUE(m.Wait("RING"));
  }
  // The caller hung up while it rang: no more rings, the count starts again.
  ASSERT_TRUE(Pump(*m.line, m.received, [&] { return !m.line->Status().ri; }));
  ASSERT_TRUE(m.Expect("ATS1?\r", "000")) << m.received;

  ASSERT_TRUE(m.Expect("ATS0=2\r", "OK"));
  m.received.clear();
  Caller caller(port);
  ASSERT_TRUE(m.Wait("RING")) << m.received;
  SkippingClock::Pass(ModemLine::kRingPeriodMicros);
  ASSERT_TRUE(m.Wait("CONNECT 9600")) << m.received;
  EXPECT_EQ(m.received, "\r\nRING\r\n\r\nRING\r\n\r\nCONNECT 9600\r\n");
  caller.Say("hello");
  ASSERT_TRUE(m.Wait("hello"));
  // The caller hanging up ends the call.
  caller.fd.reset();
  ASSERT_TRUE(m.Wait("NO CARRIER"));
  EXPECT_EQ(m.modem->mode(), ModemLine::Mode::kCommand);
}

// A caller that opens with telnet negotiation gets telnet; its data is decoded.
TEST(ModemAnswer, TelnetWhenTheCallerSpeaksIt) {
  const uint16_t port = FreePort();
  AnsweringModem m(port);
  ASSERT_TRUE(m.Expect("ATS0=1\r", "OK"));
  Caller caller(port);
  ASSERT_TRUE(m.Wait("CONNECT 9600"));
  caller.Say(std::string("\xff\xfd\x03\xff\xfb\x01", 6) + "hi\xff\xff");  // DO SGA, WILL ECHO, data with IAC IAC
  m.received.clear();
  ASSERT_TRUE(m.Wait(std::string("hi\xff", 3))) << m.received;
  EXPECT_EQ(m.received, std::string("hi\xff", 3));
  EXPECT_TRUE(m.modem->link().telnet_active());
  EXPECT_TRUE(Contains(caller.Hear(3, 2000), "\xff"));  // the answers to its negotiation
}

TEST(ModemAnswer, OneModemCallsAnother) {
  const uint16_t port = FreePort();
  AnsweringModem answering(port);
  ASSERT_TRUE(answering.Expect("ATS0=1\r", "OK"));
  ModemLine calling(PhoneBook{});
  calling.SetControl(true, true);
  std::string heard;
  Send(calling, "ATE0DT127.0.0.1:" + std::to_string(port) + "\r");
  ASSERT_TRUE(Pump(calling, heard, [&] { return Contains(heard, "CONNECT"); }));
  ASSERT_TRUE(answering.Wait("CONNECT 9600")) << answering.received;
  EXPECT_FALSE(answering.modem->link().telnet_active());
  // Both lines serviced in turn until done() holds.
  auto both = [&](const std::function<bool()>& done) {
    for (int i = 0; i < 250 && !done(); ++i) {
      Pump(calling, heard, [] { return false; }, 10);
      Pump(*answering.line, answering.received, [] { return false; }, 10);
    }
    return done();
  };
  answering.received.clear();
  Send(calling, "from caller");
  ASSERT_TRUE(both([&] { return Contains(answering.received, "from caller"); })) << answering.received;
  heard.clear();
  Send(*answering.line, "from answerer");
  ASSERT_TRUE(both([&] { return Contains(heard, "from answerer"); })) << heard;
  calling.SetControl(false, true);
  ASSERT_TRUE(answering.Wait("NO CARRIER"));
}

TEST(ModemAnswer, PortInUseIsAClearError) {
  const uint16_t port = FreePort();
  AnsweringModem first(port);
  std::string error;
  LineSpec line{"modem", ""};
  line.listen = HostPort{"127.0.0.1", port};
  EXPECT_FALSE(MakeLineBackend(line, BackendOptions{}, error));
  EXPECT_EQ(error, "cannot listen on 127.0.0.1:" + std::to_string(port) + ": Address already in use");
}

}  // namespace
}  // namespace host
