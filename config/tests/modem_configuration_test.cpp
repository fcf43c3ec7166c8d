// The modem configuration step: choosing an entry, the notes and command
// boxes, the commands written to the modem, "setup.sls" afterwards.
#include "config/modem_configuration.h"

#include "config/tests/config_fixture.h"
#include "ui/screen.h"

namespace tolvan {
namespace {

// Adds a three-name database and a marked "setup.sls" to the booted machine, and keeps the record
// as written in before_, so that tests can compute the exact file they expect afterwards.
class ModemConfigurationTest : public ConfigFixture {
 protected:
  void SetUp() override {
    ConfigFixture::SetUp();
    // "Plain 2400" has its ten untagged lines and nothing more, "Fast one" adds two "^" commands,
    // one "$" note and one "*" line, and the closing "@END" still counts as a row of the list.
    WriteFile(kModemFileName,
              "@Plain 2400\r\n2400\r\nATZ\r\nATDP\r\nCONNECT\r\nNO DIALTONE\r\nBUSY\r\n"
              "NO CARRIER\r\nNO ANSWER\r\nNONE\r\nATH0\r\n"
              "@Fast one\r\n9600\r\nAT&F&C1\r\nATDT\r\nCONNECT 9600\r\nNO DIAL TONE\r\nVOICE\r\n"
              "BUSY\r\nNO CARRIER\r\nDTR\r\n+++ATH\r\n"
              "^AT&F\r\n$Switch 1 up\r\n^ATX4&D2\r\n*Keep CTS/RTS on\r\n"
              "@END\r\n");
    // The marks in reserved fields and string tails make the whole-file comparisons fail if the
    // step writes more than the entry's own fields.
    before_ = MarkedSetup();
    WriteSetup(before_);
    ui::ScreenWriteAt(1, 25, 0x07, "terminal screen");
  }

  // before_ with what "Fast one" gives.
  SetupRecord FastOne() const {
    SetupRecord r = before_;
    // The 2400 of the defaults (index 6) becomes 9600 (index 8), and the "DTR" flow line becomes
    // DsrDtr 1.
    r.BaudIndex = 8;
    // Assigning the string also clears its tail, so the 'x' that MarkedSetup left at text[39] is
    // expected to be gone from the file.
    r.InitString = "AT&F&C1";
    r.DialPrefix = "ATDT";
    r.ConnectString = "CONNECT 9600";
    const char* replies[4] = {"NO DIAL TONE", "VOICE", "BUSY", "NO CARRIER"};
    for (int k = 0; k < 4; ++k) r.NoConnectStrings[k] = replies[k];
    r.DsrDtr = 1;
    r.HangUpString = "+++ATH";
    return r;
  }

  void ExpectBox(const std::string& title, const std::vector<std::string>& lines) {
    // The check runs later, when the script reaches it, so title and lines are captured by value:
    // the arguments are gone by then.
    screen_.Then([this, title, lines] {
      EXPECT_TRUE(screen_.Contains(title)) << screen_.Dump();
      for (const std::string& line : lines) EXPECT_TRUE(screen_.Contains(line)) << line;
    });
  }

  SetupRecord before_{};
};

TEST_F(ModemConfigurationTest, ChosenModemIsSavedAndItsCommandsWritten) {
  // Keys and checks are queued before ModemConfiguration() runs and are taken in order, so each
  // check sees the screen as the keys before it left it.
  screen_.Then([&] {
    EXPECT_EQ(screen_.Text(3, 12, 2), "Plain 2400");
    EXPECT_EQ(screen_.Text(3, 10, 3), "Fast one");
    EXPECT_EQ(screen_.Text(3, 5, 4), "END");
    EXPECT_TRUE(screen_.Row(1).find(" Modem Configuration ") != std::string::npos);
  });
  screen_.Key(host::scan::kDown, 0);
  screen_.Enter();
  ExpectBox(" Hardware Notes ", {" Switch 1 up "});
  screen_.Enter();
  ExpectBox(" Initialization Commands ", {" AT&F ", " ATX4&D2 ", " Write Commands to Modem? "});
  screen_.Enter();
  ExpectBox(" Additional Information ", {" Keep CTS/RTS on "});
  screen_.Enter();
  ModemConfiguration();
  Drain();
  // Just the two "^" lines go out, each ended by a lone CR; the entry's initialization string
  // "AT&F&C1" is saved but not sent.
  EXPECT_EQ(line_->TakeSent(), "AT&F\rATX4&D2\r");
  // The port must be opened with the chosen entry's 9600, not with the 2400 that the record held
  // before.
  EXPECT_EQ(line_->Format().bps, 9600u);
  EXPECT_TRUE(serial::ComIsOpen());
  EXPECT_EQ(ReadFile(kSetupFileName), Bytes(FastOne()));
  EXPECT_EQ(screen_.Text(1, 15, 25), "terminal screen");
  EXPECT_TRUE(screen_.ScriptDone());
}

TEST_F(ModemConfigurationTest, AnsweringNoStillSavesTheModemsStrings) {
  screen_.Key(host::scan::kDown, 0);
  screen_.Enter();
  screen_.Enter();   // hardware notes
  // Escape here refuses the sending alone: the next box still comes, the record is still saved,
  // and the port is not opened.
  screen_.Escape();  // no commands
  screen_.Enter();   // additional information
  ModemConfiguration();
  Drain();
  EXPECT_EQ(line_->TakeSent(), "");
  EXPECT_FALSE(serial::ComIsOpen());
  EXPECT_EQ(ReadFile(kSetupFileName), Bytes(FastOne()));
}

TEST_F(ModemConfigurationTest, EntryWithoutCommandsShowsNoBox) {
  screen_.Enter();  // "Plain 2400": no tagged lines, so no box follows
  ModemConfiguration();
  SetupRecord expected = before_;
  expected.BaudIndex = 6;
  // The text is the same "ATZ" as before, but the assignment drops the marked tail, so this line
  // does change the expected bytes.
  expected.InitString = "ATZ";
  expected.DialPrefix = "ATDP";
  const char* replies[4] = {"NO DIALTONE", "BUSY", "NO CARRIER", "NO ANSWER"};
  for (int k = 0; k < 4; ++k) expected.NoConnectStrings[k] = replies[k];
  expected.HangUpString = "ATH0";
  EXPECT_EQ(ReadFile(kSetupFileName), Bytes(expected));
  EXPECT_EQ(line_->TakeSent(), "");
}

TEST_F(ModemConfigurationTest, EscapeAndAMissingDatabaseChangeNothing) {
  screen_.Escape();
  ModemConfiguration();
  EXPECT_EQ(ReadFile(kSetupFileName), Bytes(before_));

  // Boot({}) named no program folder, so there is no shipped database to fall back on once this
  // file is gone.
  std::filesystem::remove(dir_ / kModemFileName);
  screen_.Then([&] { EXPECT_EQ(screen_.Text(3, 16, 2), "File not found"); });
  // Enter picks the row that carries the message, which must not be applied as if it were an
  // entry.
  screen_.Enter();
  ModemConfiguration();
  EXPECT_EQ(ReadFile(kSetupFileName), Bytes(before_));
  EXPECT_EQ(screen_.Text(1, 15, 25), "terminal screen");
}

TEST_F(ModemConfigurationTest, PortThatDoesNotOpenIsReported) {
  // The machine has a line on COM1 only. The file is written again because SetUp stored the record
  // with its old port.
  before_.ComPort = 3;  // no UART there
  WriteSetup(before_);
  screen_.Key(host::scan::kDown, 0);
  screen_.Enter();
  screen_.Enter();  // hardware notes
  screen_.Enter();  // write the commands
  screen_.Then(
      [&] { EXPECT_TRUE(screen_.Contains("Cannot open serial port.")) << screen_.Dump(); });
  screen_.Key(host::scan::kF1, 0);  // any key, an extended one too
  // A failed opening skips the commands but not the rest: the last box is shown and the entry's
  // settings are saved.
  screen_.Enter();                  // additional information
  ModemConfiguration();
  EXPECT_TRUE(screen_.ScriptDone());
  EXPECT_FALSE(serial::ComIsOpen());
  SetupRecord expected = FastOne();
  expected.ComPort = 3;
  EXPECT_EQ(ReadFile(kSetupFileName), Bytes(expected));
}

}  // namespace
}  // namespace tolvan
