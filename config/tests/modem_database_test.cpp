// The modem database: the list of names, reading one entry with its ten
// untagged lines and tagged lines, what an entry changes in the record,
// and the database shipped with the package.
#include "config/modem_database.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "config/tests/config_fixture.h"
#include "host/modem_commands.h"
#include "ui/string_list.h"

namespace tolvan {
namespace {

// An entry's name line and its ten untagged lines.
std::string Entry(const std::string& name, const std::string& speed, const std::string& flow,
                  const std::string& init = "ATZ") {
  return "@" + name + "\r\n" + speed + "\r\n" + init + "\r\nATDT\r\nCONNECT\r\n" +
         "NO DIALTONE\r\nBUSY\r\nNO CARRIER\r\nNO ANSWER\r\n" + flow + "\r\n~~~+++~~~ATH0\r\n";
}

TEST(ModemDatabase, ListsEveryNameLineAndReadsTheChosenEntryUpToTheNext) {
  // Entry B mixes the kinds of tagged lines and adds a "#" line and an empty one, while the
  // closing "END" has two lines that look tagged directly under its name.
  const std::string text = "; comment before the first entry\r\n" + Entry("A", "2400", "NONE") +
                           "^ATA1\r\n" + Entry("B", "9600", "DTR", "AT&F") +
                           "^AT&C1\r\n$switch 1 up\r\n*more\r\n^AT&W\r\n#ignored\r\n\r\n" +
                           "@END\r\n^ATEND\r\n$end notes\r\n";
  EXPECT_EQ(ReadModemNames(TextLines(text)), (std::vector<std::string>{"A", "B", "END"}));

  ModemEntry b;
  // Entries are numbered from 1 in the order of the name list, so B is 2; numbers 0 and 4 are
  // refused at the end of this test.
  ASSERT_TRUE(ReadModemEntry(TextLines(text), 2, b));
  EXPECT_EQ(b.name, "B");
  ASSERT_EQ(b.settings.size(), 10u);
  EXPECT_EQ(b.settings[1], "AT&F");
  EXPECT_EQ(b.settings[9], "~~~+++~~~ATH0");  // untagged lines are read whole
  // Once the ten settings are read, the first character sorts each line and is taken off. The two
  // commands keep their file order although notes stand between them, and "#ignored" and the empty
  // line are dropped.
  EXPECT_EQ(b.init_commands, (std::vector<std::string>{"AT&C1", "AT&W"}));
  EXPECT_EQ(b.hardware_notes, (std::vector<std::string>{"switch 1 up"}));
  EXPECT_EQ(b.additional_info, (std::vector<std::string>{"more"}));

  ModemEntry end;
  ASSERT_TRUE(ReadModemEntry(TextLines(text), 3, end));  // the closing line is an entry too
  // The first ten lines below a name are settings whatever they begin with, so "^ATEND" keeps its
  // tag here and init_commands stays empty.
  EXPECT_EQ(end.settings, (std::vector<std::string>{"^ATEND", "$end notes"}));
  EXPECT_TRUE(end.init_commands.empty());
  EXPECT_FALSE(ReadModemEntry(TextLines(text), 4, end));
  EXPECT_FALSE(ReadModemEntry(TextLines(text), 0, end));
}

TEST(ModemDatabase, EndOfFileEndsTheLastEntryAndEachKindKeepsNineLinesOf66) {
  std::string text = Entry("Last", "38400", "RTS");
  // Twelve commands and twelve notes against a limit of nine: ATS1 to ATS9 are kept and ATS10 to
  // ATS12 are dropped without making the read fail.
  for (int k = 1; k <= 12; ++k)
    text += "^ATS" + std::to_string(k) + "=0\r\n$note " + std::to_string(k) + "\r\n";
  // The 70 characters are cut to 66, and the line counts although the file ends without a line
  // end.
  text += "*" + std::string(70, 'i');  // no line end, no closing "@" line
  ModemEntry e;
  ASSERT_TRUE(ReadModemEntry(TextLines(text), 1, e));
  ASSERT_EQ(e.init_commands.size(), 9u);
  EXPECT_EQ(e.init_commands.back(), "ATS9=0");
  EXPECT_EQ(e.hardware_notes.size(), 9u);
  ASSERT_EQ(e.additional_info.size(), 1u);
  EXPECT_EQ(e.additional_info[0], std::string(66, 'i'));
}

TEST(ModemDatabase, EntryChangesSpeedStringsAndDsrDtrOnly) {
  struct Case {
    std::string speed, flow;
    uint8_t baud_index, dsr_dtr;
  } cases[] = {
      {"1200", "DTR", 5, 1}, {"2400", "RTS", 6, 2}, {"9600", "NONE", 8, 2}, {"19200", "DTR", 9, 1},
      {"38400", "", 10, 2},  {"4800", "DTR", 3, 1}, {"57600", "dtr", 3, 2}, {"2400 ", "DTR ", 3, 2},
  };
  for (const Case& c : cases) {
    SetupRecord r = DefaultSetup();
    // The start values 3 and 2 show when an entry leaves a field alone. "4800", "57600" and "2400
    // " with its trailing blank are not taken as speeds, so the index stays 3; only an exact "DTR"
    // sets DsrDtr to 1, so "dtr", "RTS" and an empty line leave the 2.
    r.BaudIndex = 3;
    r.DsrDtr = 2;
    ModemEntry e;
    ASSERT_TRUE(ReadModemEntry(TextLines(Entry("M", c.speed, c.flow)), 1, e));
    ApplyModemEntry(e, r);
    EXPECT_EQ(r.BaudIndex, c.baud_index) << "speed line '" << c.speed << "'";
    EXPECT_EQ(r.DsrDtr, c.dsr_dtr) << "flow line '" << c.flow << "'";
  }

  SetupRecord r = DefaultSetup();
  const SetupRecord before = r;
  ModemEntry e;
  // Text longer than its field is cut, not refused: 45 characters become 40 in InitString, and the
  // dialling prefix below keeps 20, which ends just after "0199-".
  const std::string init(45, 'I');
  ASSERT_TRUE(ReadModemEntry(TextLines("@Long\r\n9600\r\n" + init +
                                       "\r\nATDT 1-800-555-0199-EXT\r\nCONNECT\r\n\r\n"
                                       "VOICE\r\nBUSY\r\nNO CARRIER\r\nRTS\r\n+++ATH0"),
                             1, e));
  ApplyModemEntry(e, r);
  EXPECT_EQ(r.InitString.str(), std::string(40, 'I'));
  EXPECT_EQ(r.DialPrefix.str(), "ATDT 1-800-555-0199-");
  EXPECT_EQ(r.NoConnectStrings[0].str(), "");  // an empty line is an empty string
  EXPECT_EQ(r.NoConnectStrings[1].str(), "VOICE");
  EXPECT_EQ(r.HangUpString.str(), "+++ATH0");
  // The six changed fields are put back through assignment, which also zeroes their tails. If the
  // bytes then match, the entry touched nothing else.
  r.BaudIndex = before.BaudIndex;
  r.InitString = before.InitString.str();
  r.DialPrefix = before.DialPrefix.str();
  r.NoConnectStrings[0] = before.NoConnectStrings[0].str();
  r.NoConnectStrings[1] = before.NoConnectStrings[1].str();
  r.HangUpString = before.HangUpString.str();
  EXPECT_EQ(RecordBytes(r), RecordBytes(before)) << "other fields changed";

  // An entry cut short by the end of the file changes what it has.
  r = DefaultSetup();
  // e still holds the "Long" entry, so this also shows that a read starts by clearing it. With
  // just two settings, the fields from the dialling prefix on keep their defaults.
  ASSERT_TRUE(ReadModemEntry(TextLines("@Short\r\n19200\r\nAT&F\r\n"), 1, e));
  ApplyModemEntry(e, r);
  EXPECT_EQ(r.BaudIndex, 9);
  EXPECT_EQ(r.InitString.str(), "AT&F");
  EXPECT_EQ(r.DialPrefix.str(), "ATDT");
  EXPECT_EQ(r.HangUpString.str(), "~~~+++~~~ATH0");
}

using ModemListTest = ConfigFixture;

TEST_F(ModemListTest, ListComesFromTheFileOrSaysFileNotFound) {
  ui::StringList list;
  // Failure is reported twice: by the result, and by a single row of text that the list box can
  // show in place of names.
  EXPECT_FALSE(LoadModemList(list));
  ASSERT_EQ(list.Count(), 1u);
  EXPECT_EQ(list.Text(1), "File not found");

  // "@Other" has no lines at all, since a name line is enough to be listed. The count of 2 below
  // shows that loading replaces the earlier message row.
  WriteFile(kModemFileName, Entry("Hayes Smartmodem 2400", "2400", "NONE") + "@Other\r\n");
  EXPECT_TRUE(LoadModemList(list));
  ASSERT_EQ(list.Count(), 2u);
  EXPECT_EQ(list.Text(1), "Hayes Smartmodem 2400");
  EXPECT_EQ(list.Text(2), "Other");
}

TEST_F(ModemListTest, FolderWithoutADatabaseUsesTheOneBesideTheProgram) {
  std::filesystem::create_directory(dir_ / "bin");
  WriteFile("bin/modems.scm", Entry("Shipped modem", "2400", "NONE") + "@End\r\n");
  // The shipped folder is set at boot, so the machine has to start again; the current directory is
  // still dir_, where no database exists yet.
  Boot({}, dir_ / "bin");
  ui::StringList list;
  EXPECT_TRUE(LoadModemList(list));
  ASSERT_EQ(list.Count(), 2u);
  EXPECT_EQ(list.Text(1), "Shipped modem");

  WriteFile(kModemFileName, Entry("Own modem", "9600", "DTR") + "@End\r\n");  // the folder's own comes first
  EXPECT_TRUE(LoadModemList(list));
  EXPECT_EQ(list.Text(1), "Own modem");
}

std::string ShippedDatabase() {
  // Binary mode keeps the CR LF pairs as they are on disk, which the line end checks depend on.
  std::ifstream in(std::string(TOLVAN_SOURCE_DIR) + "/data/files/modems.scm", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ShippedModemDatabase, EveryEntryIsComplete) {
  const std::string text = ShippedDatabase();
  ASSERT_FALSE(text.empty());
  // Both directions are checked, so neither a lone LF nor a lone CR gets through.
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "line end at " << i;
    }
    if (text[i] == '\r') {
      ASSERT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "line end at " << i;
    }
  }
  ASSERT_EQ(text.substr(text.size() - 2), "\r\n");

  const std::vector<std::string> names = ReadModemNames(TextLines(text));
  ASSERT_GE(names.size(), 10u);
  for (const std::string& name : names) EXPECT_LE(name.size(), 42u) << name << ": wider than the list";
  // Entry numbers start at 1, so stopping below names.size() leaves out the closing line, which is
  // read separately after the loop.
  for (size_t n = 1; n < names.size(); ++n) {  // the last "@" line closes the file
    ModemEntry e;
    ASSERT_TRUE(ReadModemEntry(TextLines(text), n, e));
    SCOPED_TRACE(e.name);
    ASSERT_EQ(e.settings.size(), 10u);
    // Starting from an all-zero record, BaudIndex stays 0 unless the speed line is one that
    // ApplyModemEntry knows.
    SetupRecord r{};
    ApplyModemEntry(e, r);
    EXPECT_NE(r.BaudIndex, 0) << "speed line '" << e.settings[0] << "'";
    // The limits are the field sizes, 40 for the initialization string and 20 for the others,
    // since a longer text would be cut silently when applied.
    EXPECT_LE(e.settings[1].size(), 40u);
    EXPECT_EQ(e.settings[1].rfind("AT", 0), 0u);
    for (size_t k = 2; k < 10; ++k) {
      EXPECT_FALSE(e.settings[k].empty()) << "line " << k + 2;
      EXPECT_LE(e.settings[k].size(), 20u) << "line " << k + 2;
    }
    for (const std::string& c : e.init_commands) EXPECT_EQ(c.rfind("AT", 0), 0u) << c;
  }
  ModemEntry closing;
  ASSERT_TRUE(ReadModemEntry(TextLines(text), names.size(), closing));
  EXPECT_TRUE(closing.settings.empty()) << "the closing entry changes nothing";
}

TEST(ShippedModemDatabase, VirtualModemAcceptsItsCommands) {
  const std::string text = ShippedDatabase();
  const std::vector<std::string> names = ReadModemNames(TextLines(text));
  ASSERT_FALSE(names.empty());
  ASSERT_NE(names[0].find("virtual modem"), std::string::npos);
  ModemEntry e;
  ASSERT_TRUE(ReadModemEntry(TextLines(text), 1, e));
  ASSERT_FALSE(e.init_commands.empty());
  std::vector<std::string> lines = e.init_commands;
  lines.push_back(e.settings[1] + "E0");  // as the terminal sends it at start-up
  lines.push_back(e.settings[1] + "E1");
  for (const std::string& line : lines) {
    // A new interpreter for each line keeps what one command set from affecting the next.
    host::HayesCommands modem;
    std::string out;
    // The CR ends the command line and brings the answer. The output is searched rather than
    // compared, because it may hold more than the reply.
    for (char ch : line + "\r") modem.Feed(static_cast<uint8_t>(ch), out);
    EXPECT_NE(out.find("\r\nOK\r\n"), std::string::npos) << line << " gave " << out;
  }
}

}  // namespace
}  // namespace tolvan
