// BBS lists: what a syncterm.lst and a CSV list give, what is left out and
// why, the lines that fail a whole list, and writing the lists back.
#include "dialer/bbs_list.h"

#include <gtest/gtest.h>

namespace dialer {
namespace {

// Parses text under the fixed name "bbs.lst", so each reason and error expected below starts with
// that name. A failed parse marks the test as failed and prints the parser's message, but the
// reading is still returned and the caller's checks go on. It suits lists that must parse; the
// test of failing lists calls ReadBbsList itself.
ListReading Read(std::string_view text) {
  ListReading out;
  std::string error;
  EXPECT_TRUE(ReadBbsList(text, "bbs.lst", out, error)) << error;
  return out;
}

// Joins the fields into one string, so a single comparison covers them all and a mismatch prints
// the whole entry. Baud, parity, data bits and stop bits run together without separators: 2400,
// 'E', 7 and 2 give "2400E72".
std::string Describe(const BbsEntry& e) {
  return e.name + "|" + KindText(e.kind).word + "|" + e.address + "|" + std::to_string(e.port) + "|" + e.user +
         "|" + std::to_string(e.baud) + e.parity + std::to_string(e.data_bits) + std::to_string(e.stop_bits) +
         "|" + std::to_string(e.line);
}

// The text mixes what a hand-edited file may hold: a byte order mark, a comment, a key before the
// first section, CRLF and LF endings, tabs before keys, blanks around '=' and keys in lower case.
// None of it may fail the list or change an entry.
TEST(BbsList, SynctermEntriesOfEveryKind) {
  const ListReading list = Read(
      "\xEF\xBB\xBF; exported list\r\n"
      "Stray=before any system\r\n"
      "[Vertrauen]\r\n"
      "\tConnectionType=Telnet\r\n"
      "\tAddress=vert.synchro.net\r\n"
      "\tPort=23\r\n"
      "\tComment=ignored\r\n"
      "[Secure Place]\n"
      "ConnectionType = SSH\n"
      "Address = bbs.example.org\n"
      "Username = sysop\n"
      "[rlogin door]\n"
      "connectiontype=rlogin\n"
      "address=door.example.org\n"
      "username=guest\n"
      "[Raw Link]\n"
      "ConnectionType=Raw\n"
      "Address=10.0.0.5\n"
      "Port=6000\n"
      "[Old Board]\n"
      "ConnectionType=Modem\n"
      "Address=555-0199\n"
      "BPSRate=2400\n"
      "DataBits=7\n"
      "StopBits=2\n"
      "Parity=Even\n"
      "[Caf\xC3\xA9 of the very long name that goes on]\n"
      "Address=cafe.example.org\n"
      "BPSRate=0\n");
  EXPECT_EQ(list.format, ListFormat::kSyncterm);
  // The stray key at the top belongs to no system, so it is dropped without being reported as a
  // skipped entry.
  EXPECT_TRUE(list.skipped.empty());
  // The last field is the line of the [name] header, with comment and stray lines counted, hence 3
  // for the first system. A missing port follows the kind: 22 for ssh, 513 for rlogin, 23 for
  // telnet, and 0 for a modem. BPSRate=0 gives the same 115200 as no rate at all. The long name is
  // converted before it is cut: the two UTF-8 bytes of the accented letter count as one of the 30
  // characters.
  const char* expected[] = {
      "Vertrauen|telnet|vert.synchro.net|23||115200N81|3",
      "Secure Place|ssh|bbs.example.org|22|sysop|115200N81|8",
      "rlogin door|rlogin|door.example.org|513|guest|115200N81|12",
      "Raw Link|raw|10.0.0.5|6000||115200N81|16",
      "Old Board|modem|555-0199|0||2400E72|20",
      // The name in code page 437 (0x82 is e acute), cut to 30; no type is telnet.
      "Caf\x82 of the very long name tha|telnet|cafe.example.org|23||115200N81|27",
  };
  // Stops the test on a wrong count, as the loop below would otherwise index past the end of the
  // entries.
  ASSERT_EQ(list.entries.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(Describe(list.entries[i]), expected[i]);
}

TEST(BbsList, EntriesThatCannotBeDialledAreLeftOutWithTheReason) {
  struct Case {
    const char* section;
    const char* reason;
  } cases[] = {
      {"[A]\nConnectionType=Telnet\n", "bbs.lst:1: skipped 'A': no address"},
      {"[A]\nConnectionType=Raw\nAddress=h.example\n", "bbs.lst:1: skipped 'A': a raw entry needs a port"},
      {"[A]\nConnectionType=RLogin\nAddress=h.example\n", "bbs.lst:1: skipped 'A': an RLogin entry needs a user name"},
      {"[A]\nConnectionType=Shell\nAddress=h.example\n",
       "bbs.lst:1: skipped 'A': connection type 'Shell' is not one TOLVAN can dial"},
      {"[A]\nAddress=h.example org\n", "bbs.lst:1: skipped 'A': 'h.example org' is not a host name or address"},
      {"[A]\nAddress=h.example#x\n", "bbs.lst:1: skipped 'A': 'h.example#x' is not a host name or address"},
      {"[A]\nConnectionType=SSH\nAddress=h.example\nUsername=a b\n",
       "bbs.lst:1: skipped 'A': the user name 'a b' has blanks or characters a phone book cannot hold"},
      {"[A]\nConnectionType=SSH\nAddress=h.example\nUsername=x=y\n",
       "bbs.lst:1: skipped 'A': the user name 'x=y' has blanks or characters a phone book cannot hold"},
      {"[A]\nConnectionType=Modem\nAddress=ATZ\n", "bbs.lst:1: skipped 'A': 'ATZ' is not a phone number"},
      {"[A]\nConnectionType=Modem\nAddress=1-800-555-0100-1234-5678\n",
       "bbs.lst:1: skipped 'A': the phone number is longer than the 20 characters of the number field"},
  };
  for (const Case& c : cases) {
    const ListReading list = Read(c.section);
    EXPECT_TRUE(list.entries.empty()) << c.section;
    ASSERT_EQ(list.skipped.size(), 1u) << c.section;
    EXPECT_EQ(list.skipped[0].text, c.reason) << c.section;
  }
}

TEST(BbsList, ALineThatCannotBeReadFailsTheListWithItsPlace) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"[A]\nAddress=a.example\nthis is not a key\n",
       "bbs.lst:3: cannot read 'this is not a key' (expected [name] or Key=Value)"},
      {"[A]\nAddress=a.example\n[B\n", "bbs.lst:3: cannot read the section name in '[B'"},
      {"[A]\nPort=twenty\n", "bbs.lst:2: Port 'twenty' is not a number 0..65535"},
      {"[A]\nPort=70000\n", "bbs.lst:2: Port '70000' is not a number 0..65535"},
      {"[A]\nDataBits=9\n", "bbs.lst:2: DataBits '9' is not 7 or 8"},
      {"[A]\nParity=Sometimes\n", "bbs.lst:2: Parity 'Sometimes' is not None, Even, Odd, Mark or Space"},
      {"name,address,port,kind\nA,a.example,23\n", "bbs.lst:2: expected 4 fields (name,address,port,kind), found 3"},
      {"name,address,port,kind\n\"A,a.example,23,telnet\n", "bbs.lst:2: a quoted field is not closed"},
      {"name,address,port,kind\nA,a.example,x,telnet\n", "bbs.lst:2: port 'x' is not a number 0..65535"},
      {"\nHello, this is a letter\n",
       "bbs.lst:2: neither a syncterm.lst ([name] sections of Key=Value lines) nor a CSV list (first line "
       "name,address,port,kind)"},
      {"", "bbs.lst:1: neither a syncterm.lst ([name] sections of Key=Value lines) nor a CSV list (first line "
           "name,address,port,kind)"},
  };
  for (const Case& c : cases) {
    // Fresh for each case, so an error left by the case before cannot pass for this one's.
    ListReading out;
    std::string error;
    EXPECT_FALSE(ReadBbsList(c.text, "bbs.lst", out, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(BbsList, CsvRowsWithQuotesEmptyPortsAndKinds) {
  const ListReading list = Read(
      " Name , Address , Port , Kind \n"
      "\"Smith, \"\"The\"\" BBS\",smith.example.org,2323,telnet\n"
      "\n"
      "Plain,plain.example.org,,\n"
      "Keys,keys.example.org,,SSH\n"
      "Wire,wire.example.org,7000,raw\n"
      "Dialup,555 0100,,modem\n"
      "Odd,odd.example.org,,pigeon\n");
  EXPECT_EQ(list.format, ListFormat::kCsv);
  const char* expected[] = {
      "Smith, \"The\" BBS|telnet|smith.example.org|2323||115200N81|2",
      "Plain|telnet|plain.example.org|23||115200N81|4",
      "Keys|ssh|keys.example.org|22||115200N81|5",
      "Wire|raw|wire.example.org|7000||115200N81|6",
      "Dialup|modem|555 0100|0||115200N81|7",
  };
  ASSERT_EQ(list.entries.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(Describe(list.entries[i]), expected[i]);
  // An unknown kind costs only its own row, unlike a port that is not a number, which fails the
  // whole list.
  ASSERT_EQ(list.skipped.size(), 1u);
  EXPECT_EQ(list.skipped[0].text, "bbs.lst:8: skipped 'Odd': connection type 'pigeon' is not one TOLVAN can dial");
}

TEST(BbsList, WrittenListsReadBackTheSame) {
  const ListReading list = Read(
      "[Vertrauen]\nAddress=vert.synchro.net\n"
      "[Secure, \"quoted\" Place]\nConnectionType=SSH\nAddress=bbs.example.org\nPort=2022\nUsername=sysop\n"
      "[Raw]\nConnectionType=Raw\nAddress=::1\nPort=6000\n"
      "[Old]\nConnectionType=Modem\nAddress=555-0199\nBPSRate=2400\nDataBits=7\nStopBits=2\nParity=Odd\n"
      "[Caf\xC3\xA9]\nAddress=cafe.example.org\n");
  ASSERT_EQ(list.entries.size(), 5u);
  // Takes the entries by value, so the changes below touch only copies. The line is cleared
  // because it tells where an entry stood in its source text, which writing the list anew may
  // change.
  auto without_lines = [](std::vector<BbsEntry> entries, bool keep_user_and_line) {
    std::vector<std::string> out;
    for (BbsEntry& e : entries) {
      e.line = 0;
      // Levels the fields that a CSV does not carry, on both sides of the comparison: Old's
      // 2400O72 becomes 115200N81 before it is described.
      if (!keep_user_and_line) e.user.clear(), e.baud = 115200, e.parity = 'N', e.data_bits = 8, e.stop_bits = 1;
      out.push_back(Describe(e));
    }
    return out;
  };
  const ListReading syncterm = Read(WriteSyncterm(list.entries));
  // Comparing whole vectors also catches an entry that was lost, added or moved.
  EXPECT_EQ(without_lines(syncterm.entries, true), without_lines(list.entries, true));
  // The CSV carries name, address, port and kind only.
  const ListReading csv = Read(WriteCsv(list.entries));
  EXPECT_EQ(without_lines(csv.entries, false), without_lines(list.entries, false));
}

}  // namespace
}  // namespace dialer
