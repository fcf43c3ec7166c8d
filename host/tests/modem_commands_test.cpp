// The virtual modem's command processor, escape timing and dial strings.
#include "host/modem_commands.h"

#include <gtest/gtest.h>

#include "host/modem_escape.h"
#include "host/modem_phonebook.h"

namespace host {
namespace {

// Feeds typed text, timed bytes and dial strings straight into the command processor, the escape
// detector and the phone book, with no line or socket behind them. Most tests walk a table of
// inputs and expected results. Command tests push characters through one HayesCommands object,
// gathering its replies and keeping its last completed request. Settings live in that object, so a
// line typed earlier, such as ATE0, shapes the replies to later ones. Times are plain numbers
// passed in, so the guard-time cases run without waiting.
struct Typed {
  std::string out;
  ModemRequest last;
};

// Output from every line in the text accumulates, but a later completed request replaces an
// earlier one. If nothing completes, last stays default-constructed.
Typed Type(HayesCommands& modem, const std::string& text) {
  Typed run;
  for (char c : text) {
    ModemRequest r = modem.Feed(static_cast<uint8_t>(c), run.out);
    if (r.complete) run.last = r;
  }
  return run;
}

// Replies are compared whole, so a stray echo, a missing CR or a second result fails the row.
TEST(HayesCommands, CommandLines) {
  struct Case {
    const char* typed;  // after ATE0 (no echo)
    const char* out;
  };
  // A setting already governs the result of the line that makes it: ATV0 answers "0\r", not
  // "\r\nOK\r\n", and the AT after it is numeric too. ATQ1 likewise silences its own result and
  // the next one. S registers hold 0 to 255 and read back as three digits, so 30 comes back as 030
  // and 256 is an error.
  const Case cases[] = {
      {"AT\r", "\r\nOK\r\n"},
      {"at\r", "\r\nOK\r\n"},
      {"ATV0\r", "0\r"},
      {"ATV0\rAT\r", "0\r0\r"},
      {"ATQ1\rAT\r", ""},
      {"ATS7=30\rATS7?\r", "\r\nOK\r\n\r\n030\r\n\r\nOK\r\n"},
      {"ATS12?\r", "\r\n050\r\n\r\nOK\r\n"},
      {"ATS99=1\r", "\r\nERROR\r\n"},
      {"ATS7=256\r", "\r\nERROR\r\n"},
      {"ATE2\r", "\r\nERROR\r\n"},
      {"ATK\r", "\r\nERROR\r\n"},
      {"AT&D1&C0 L2 M0 X4\r", "\r\nOK\r\n"},
      {"ATA\r", ""},  // answer: the line decides the result
      {"xyz\r", ""},  // not a command line
      {"ATZ\r", "\r\nOK\r\n"},
      {"ATI\r", "\r\nTolvan virtual modem: dials host[:port] and telnet, raw, ssh and rlogin URLs over TCP\r\n\r\nOK\r\n"},
      {"ATEX\x08\r", "\r\nOK\r\n"},  // backspace removes the X
      // Every letter of both command sets at its largest argument, and past it.
      {"ATE1H1I9L9M9N9P9Q0S7T9V1W9X4Y9\r", "\r\nTolvan virtual modem: dials host[:port] and telnet, raw, ssh and rlogin URLs over TCP\r\n\r\nOK\r\n"},
      {"AT&C1&D3&F0&K9&S9&W9\r", "\r\nOK\r\n"},
      {"at&d0&c1\r", "\r\nOK\r\n"},
      {"ATV0&F\r", "\r\nOK\r\n"},  // &F: verbose again
      {"ATB10\r", "\r\nERROR\r\n"},
      {"ATH2\r", "\r\nERROR\r\n"},
      {"ATO2\r", "\r\nERROR\r\n"},
      {"ATX5\r", "\r\nERROR\r\n"},
      {"ATZ10\r", "\r\nERROR\r\n"},
      {"AT&C2\r", "\r\nERROR\r\n"},
      {"AT&D4\r", "\r\nERROR\r\n"},
      {"AT&F1\r", "\r\nERROR\r\n"},
      {"AT&X\r", "\r\nERROR\r\n"},
      {"AT&\r", "\r\nERROR\r\n"},
  };
  for (const Case& c : cases) {
    // A fresh modem for each row, or V0 and Q1 would leak into the rows that follow.
    HayesCommands modem;
    // This output is dropped because it holds the echo of ATE0 itself: echo stays on until the CR
    // runs the line.
    Type(modem, "ATE0\r");
    EXPECT_EQ(Type(modem, c.typed).out, c.out) << c.typed;
  }
}

// With echo on, the typed line, CR included, comes back before the result. A/ runs at once, with
// no CR typed, so the CR between "A/" and "0\r" comes from the modem. The repeated line is ATV0,
// and the result is numeric again.
TEST(HayesCommands, EchoAndRepeat) {
  HayesCommands modem;
  EXPECT_EQ(Type(modem, "ATV0\r").out, "ATV0\r0\r");
  EXPECT_EQ(Type(modem, "A/").out, "A/\r0\r");
}

// The processor doesn't act on calls itself; it hands a request to its caller. H0 and D on one
// line merge into a single request that asks for the hang-up and the dial together.
TEST(HayesCommands, RequestsForTheLine) {
  HayesCommands modem;
  Typed dial = Type(modem, "ATE0H0DT host.example:2323\r");
  EXPECT_TRUE(dial.last.hang_up);
  EXPECT_EQ(dial.last.call, ModemRequest::Call::kDial);
  // All that follows D is kept, tone letter and space included; ParseDialString strips them later.
  EXPECT_EQ(dial.last.dial_string, "T host.example:2323");
  EXPECT_EQ(dial.out, "ATE0H0DT host.example:2323\r");  // the result comes with the call
  EXPECT_EQ(Type(modem, "ATO\r").last.call, ModemRequest::Call::kOnline);
  Typed z = Type(modem, "ATZ\r");
  EXPECT_TRUE(z.last.hang_up);
  EXPECT_TRUE(modem.echo());  // Z restored echo
  // Too many characters for one command line. Z has turned echo back on, so the reply also holds
  // echoed text and is searched for ERROR rather than compared.
  Typed overflow = Type(modem, "AT" + std::string(300, 'E') + "\r");
  EXPECT_NE(overflow.out.find("ERROR"), std::string::npos);
}

// Result is called directly, as a line would once a call has ended one way or another. V picks
// words or numbers, and X decides which results are told apart: under X1 a busy line is reported
// as NO CARRIER, under X3 a missing dialtone is.
TEST(HayesCommands, ResultCodesFollowVAndX) {
  struct Case {
    const char* setup;
    ModemResult result;
    uint32_t speed;
    const char* out;
  };
  // An empty setup leaves the defaults, which report the speed, BUSY and NO ANSWER in words.
  // Numeric CONNECT codes depend on the speed: 300 gives 1, 9600 gives 12, and 115000, which is
  // not a standard rate, still gets 19.
  const Case cases[] = {
      {"", ModemResult::kConnect, 9600, "\r\nCONNECT 9600\r\n"},
      {"V0", ModemResult::kConnect, 9600, "12\r"},
      {"V0", ModemResult::kConnect, 115000, "19\r"},
      {"V0", ModemResult::kConnect, 300, "1\r"},
      {"X0", ModemResult::kConnect, 9600, "\r\nCONNECT\r\n"},
      {"", ModemResult::kBusy, 0, "\r\nBUSY\r\n"},
      {"X1", ModemResult::kBusy, 0, "\r\nNO CARRIER\r\n"},
      {"", ModemResult::kNoAnswer, 0, "\r\nNO ANSWER\r\n"},
      {"V0", ModemResult::kNoDialtone, 0, "6\r"},
      {"X3", ModemResult::kNoDialtone, 0, "\r\nNO CARRIER\r\n"},
  };
  for (const Case& c : cases) {
    HayesCommands modem;
    Type(modem, std::string("ATE0") + c.setup + "\r");
    std::string out;
    modem.Result(c.result, c.speed, out);
    EXPECT_EQ(out, c.out) << c.setup << " " << static_cast<int>(c.result);
  }
}

// An escape needs a quiet guard time, exactly three plus signs close together, then another quiet
// guard time.
TEST(EscapeDetector, NeedsGuardTimeAroundThreePlusSigns) {
  constexpr uint64_t kGuard = 1'000'000;
  struct Case {
    const char* name;
    std::vector<std::pair<uint64_t, char>> bytes;  // (time, byte) after Start(0)
    uint64_t check_at;
    bool escape;
  };
  // In "guarded" the last plus is at 2'200'000 and the check at 3'200'000, exactly one guard time
  // later, which is enough; at 3'100'000 it is 100'000 short. Start counts as the last activity,
  // so a first plus at 500'000 comes too soon. In "slow plus" the gap of 1'500'000 after the first
  // sign breaks the run. An 'x' spoils only signs that follow it within the guard time: in the
  // last row 1'500'000 has passed.
  const Case cases[] = {
      {"guarded", {{2'000'000, '+'}, {2'100'000, '+'}, {2'200'000, '+'}}, 3'200'000, true},
      {"checked too early", {{2'000'000, '+'}, {2'100'000, '+'}, {2'200'000, '+'}}, 3'100'000, false},
      {"no pause before", {{500'000, '+'}, {600'000, '+'}, {700'000, '+'}}, 5'000'000, false},
      {"data before", {{2'000'000, 'x'}, {2'100'000, '+'}, {2'200'000, '+'}, {2'300'000, '+'}}, 5'000'000, false},
      {"data after", {{2'000'000, '+'}, {2'100'000, '+'}, {2'200'000, '+'}, {2'300'000, 'x'}}, 5'000'000, false},
      {"four plus", {{2'000'000, '+'}, {2'100'000, '+'}, {2'200'000, '+'}, {2'300'000, '+'}}, 5'000'000, false},
      {"slow plus", {{2'000'000, '+'}, {3'500'000, '+'}, {3'600'000, '+'}}, 9'000'000, false},
      {"restart after pause", {{2'000'000, 'x'}, {3'500'000, '+'}, {3'600'000, '+'}, {3'700'000, '+'}}, 4'800'000, true},
  };
  for (const Case& c : cases) {
    EscapeDetector escape;
    escape.Start(0);
    for (auto [t, b] : c.bytes) escape.Byte(static_cast<uint8_t>(b), t, '+', kGuard);
    EXPECT_EQ(escape.Due(c.check_at, kGuard), c.escape) << c.name;
  }
  // The times of the guarded row, but with 200 as the escape character, so plus signs are ordinary
  // data however long the rest after them.
  EscapeDetector disabled;
  disabled.Start(0);
  for (uint64_t t : {2'000'000, 2'100'000, 2'200'000}) disabled.Byte('+', t, 200, kGuard);
  EXPECT_FALSE(disabled.Due(9'000'000, kGuard));
}

// A bad line is reported and skipped, and parsing goes on. Of the eleven lines after the comment,
// six become entries and five become errors. Line numbers count the comment line too, so "broken
// line" is number 5.
TEST(PhoneBook, ParsesEntriesAndReportsBadLines) {
  std::vector<std::string> errors;
  PhoneBook book = PhoneBook::Parse(
      "# my systems\n"
      "555-1234 = bbs.example.org            # port 23\n"
      "(555) 9876 = 127.0.0.1:2323 raw\n"
      "42 = [::1]:8023 telnet\n"
      "broken line\n"
      "77 = host:99999\n"
      "78 = host ftp\n"
      "5550001 = bbs.example.org:2222 ssh sysop\n"
      "5550002 = bbs.example.org SSH\n"
      "5550003 = bbs.example.org rlogin guest\n"
      "79 = host rlogin\n"
      "80 = host telnet sysop\n",
      "phones", errors);
  ASSERT_EQ(book.entries().size(), 6u);
  // Fatal on a mismatch, since the checks below index errors up to 4.
  ASSERT_EQ(errors.size(), 5u);
  EXPECT_EQ(errors[0], "phones:5: expected 'number = host[:port] [telnet|raw|ssh USER|rlogin USER]'");
  EXPECT_NE(errors[1].find("phones:6:"), std::string::npos);
  EXPECT_NE(errors[2].find("unknown protocol 'ftp'"), std::string::npos);
  EXPECT_EQ(errors[3], "phones:11: rlogin needs the remote user ('rlogin USER')");
  EXPECT_EQ(errors[4], "phones:12: unexpected 'sysop' (only ssh and rlogin take a user)");

  struct Case {
    const char* dial;
    DialTarget::Kind kind;
    const char* host;
    uint16_t port;
    WireMode mode;
    const char* user = "";
  };
  const Case cases[] = {
      {"T5551234", DialTarget::Kind::kCall, "bbs.example.org", 23, WireMode::kDetect},
      {"T 555 1234;", DialTarget::Kind::kCall, "bbs.example.org", 23, WireMode::kDetect},
      {"P5559876", DialTarget::Kind::kCall, "127.0.0.1", 2323, WireMode::kRaw},
      {"42", DialTarget::Kind::kCall, "::1", 8023, WireMode::kTelnet},
      {"T1-800-555", DialTarget::Kind::kUnknownNumber, "", 0, WireMode::kDetect},
      {"Tbbs.other.net:2000", DialTarget::Kind::kCall, "bbs.other.net", 2000, WireMode::kDetect},
      {"T10.0.0.5", DialTarget::Kind::kCall, "10.0.0.5", 23, WireMode::kDetect},
      {"T", DialTarget::Kind::kInvalid, "", 0, WireMode::kDetect},
      {"Thost:0", DialTarget::Kind::kInvalid, "", 0, WireMode::kDetect},
      // Phone-book entries that name the kind, with the kind's port.
      {"T555-0001", DialTarget::Kind::kCall, "bbs.example.org", 2222, WireMode::kSsh, "sysop"},
      {"T5550002", DialTarget::Kind::kCall, "bbs.example.org", 22, WireMode::kSsh},
      {"T5550003", DialTarget::Kind::kCall, "bbs.example.org", 513, WireMode::kRlogin, "guest"},
      // URLs, with or without the tone letter before them.
      {"T ssh://bbs.example.org", DialTarget::Kind::kCall, "bbs.example.org", 22, WireMode::kSsh},
      {"Tssh://sysop@bbs.example.org:2222/", DialTarget::Kind::kCall, "bbs.example.org", 2222, WireMode::kSsh,
       "sysop"},
      {"rlogin://guest@[::1]", DialTarget::Kind::kCall, "::1", 513, WireMode::kRlogin, "guest"},
      {"telnet://bbs.example.org", DialTarget::Kind::kCall, "bbs.example.org", 23, WireMode::kTelnet},
      {"TTELNET://bbs.example.org:2323;", DialTarget::Kind::kCall, "bbs.example.org", 2323, WireMode::kTelnet},
      {"Praw://10.0.0.5:6400", DialTarget::Kind::kCall, "10.0.0.5", 6400, WireMode::kRaw},
      // Malformed URLs.
      {"Tssh://", DialTarget::Kind::kInvalid, "", 0, WireMode::kDetect},
      {"Tssh://host:99999", DialTarget::Kind::kInvalid, "", 0, WireMode::kDetect},
      {"Tssh://a b@host", DialTarget::Kind::kInvalid, "", 0, WireMode::kDetect},
      {"Tssh://host/path", DialTarget::Kind::kInvalid, "", 0, WireMode::kDetect},
      {"Trlogin://host", DialTarget::Kind::kInvalid, "", 0, WireMode::kDetect},
      {"Ttelnet://user@host", DialTarget::Kind::kInvalid, "", 0, WireMode::kDetect},
      {"Tgopher://host", DialTarget::Kind::kInvalid, "", 0, WireMode::kDetect},
  };
  for (const Case& c : cases) {
    DialTarget t = ParseDialString(c.dial, book);
    EXPECT_EQ(t.kind, c.kind) << c.dial;
    // Other kinds carry no target to compare; the host, port and mode in those rows are fillers.
    if (c.kind != DialTarget::Kind::kCall) continue;
    EXPECT_EQ(t.target.host, c.host) << c.dial;
    EXPECT_EQ(t.target.port, c.port) << c.dial;
    EXPECT_EQ(t.mode, c.mode) << c.dial;
    EXPECT_EQ(t.user, c.user) << c.dial;
  }
}

}  // namespace
}  // namespace host
