/*
 * Checks how numbers are dialed from the directory: which replies end an attempt, which entry
 * comes next and how the line is left. The first three tests call the helpers directly. The others
 * queue keys on the headless screen and then call RunDialingDirectory, which works through them
 * while the scripted modem answers each command line. The keys must be queued before that call,
 * except those that the modem's reply function adds while it runs. Results are read from the
 * recorded lines, the returned settings text and the serial port.
 */
#include "dialer/dial_cycle.h"

#include "dialer/dialing_directory.h"
#include "dialer/tests/dialer_fixture.h"

namespace dialer::testing {
namespace {

using DialCycleTest = DialerTest;

// The strings are looked for anywhere in the reply, so the echoed dial command before BUSY does no
// harm. Case is ignored but spacing is not: "NO DIALTONE" does not match "NO DIAL TONE".
TEST_F(DialCycleTest, NoConnectStringsMatchThroughTheCaseMap) {
  tolvan::SetupRecord s = tolvan::DefaultSetup();  // NO DIAL TONE, VOICE, BUSY, NO CARRIER
  struct Case {
    const char* received;
    bool seen;
  } cases[] = {
      {"ATDT5551234\r\r\nBUSY\r\n", true},
      {"\r\nno carrier\r\n", true},
      {"\r\nVoice\r\n", true},
      {"\r\nNO DIALTONE\r\n", false},  // not the configured spelling
      {"\r\nCONNECT 9600\r\n", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(NoConnectSeen(c.received, s), c.seen) << c.received;

  s.NoConnectStrings[2] = "";  // an empty string occurs in every text
  EXPECT_TRUE(NoConnectSeen("", s));

  // The reply is kept to 255 characters: a string in the lost tail is not seen.
  std::string received;
  // The reply is full after 255 of these, and later characters are dropped instead of pushing out
  // older ones.
  for (int i = 0; i < 300; ++i) AppendReceived(received, 'x');
  for (char c : std::string("BUSY")) AppendReceived(received, static_cast<uint8_t>(c));
  EXPECT_EQ(received.size(), kMaxReceived);
  EXPECT_FALSE(NoConnectSeen(received, tolvan::DefaultSetup()));
}

// The fields are baud, parity digit, data bits, stop bits, clicker and a closing N that does not
// follow the parity. N gives 1, O gives 3, S gives 5, and the unknown letter 'x' gives 0.
TEST_F(DialCycleTest, LineSettingsTextOfAnEntry) {
  EXPECT_EQ(LineSettingsText(MakeEntry("a", "1")), "9600,1,8,1,1,N");
  EXPECT_EQ(LineSettingsText(MakeEntry("a", "1", 115200, 'S', 7, 2, 3)), "115200,5,7,2,3,N");
  EXPECT_EQ(LineSettingsText(MakeEntry("a", "1", 2400, 'O', 8, 1, 2)), "2400,3,8,1,2,N");
  EXPECT_EQ(LineSettingsText(MakeEntry("a", "1", 300, 'x', 8, 1, 1)), "300,0,8,1,1,N");
}

TEST_F(DialCycleTest, QueueHoldsTheFirst500TaggedEntriesInListOrder) {
  DirectoryList& list = Dialer().list;  // every third item untagged: 600 tagged
  for (int i = 0; i < 900; ++i) list.Add("entry", i % 3 == 0 ? 0 : ui::StringList::kTagged);
  // Queue values are zero-based list positions. Each group of three items adds two, so 500 places
  // take 250 groups, and the last place holds 249 * 3 + 2 = 749.
  ASSERT_EQ(CollectQueue(), kMaxQueue);
  EXPECT_EQ(Dialer().queue[0], 1u);
  EXPECT_EQ(Dialer().queue[1], 2u);
  EXPECT_EQ(Dialer().queue[2], 4u);
  EXPECT_EQ(Dialer().queue[kMaxQueue - 1], 749u);  // the rest are not dialed
}

// Entries 2 and 5 tagged: record 1, record 4, record 1, ... until carrier.
TEST_F(DialCycleTest, TaggedEntriesAreDialedInTurnUntilCarrier) {
  std::vector<DialEntry> entries = Numbered(5);
  // Settings unlike those of the other entries show that the line ends up set for the entry that
  // connected.
  entries[4] = MakeEntry("Fifth", "505", 19200, 'E', 7, 2, 2);
  WriteDirectory(entries);
  int dials = 0;
  modem_->on_line = [&](const std::string& line) {
    if (line.rfind("ATDT", 0) != 0) return;
    // Three busy replies take the queue past its end and back to the first tagged entry before the
    // fourth dial connects.
    if (++dials < 4) modem_->Push("\r\nBUSY\r\n");
    else modem_->Connect();
  };
  Down();
  Space();
  // Tagging leaves the highlight where it is, so three steps down from item 2 reach item 5.
  Down(3);
  Space();
  screen_.Enter();
  const std::string result = RunDialingDirectory();
  EXPECT_EQ(modem_->Dials(), (std::vector<std::string>{"202", "505", "202", "505"}));
  EXPECT_EQ(result, "19200,2,7,2,2,N");
  EXPECT_EQ(serial::ComCurrentSpeed(), 19200u);
  EXPECT_EQ(modem_->Format().parity, 'E');
  EXPECT_EQ(modem_->Format().data_bits, 7);
  EXPECT_EQ(modem_->Format().stop_bits, 2);
}

TEST_F(DialCycleTest, BusyWithoutTagsReturnsToTheListWithoutRedialing) {
  WriteDirectory(Numbered(3));
  modem_->on_line = [&](const std::string& line) {
    if (line.rfind("ATDT", 0) == 0) modem_->Push("\r\nBUSY\r\n");
  };
  // With nothing tagged, Enter dials the highlighted entry, here item 2.
  Down();
  screen_.Enter();
  screen_.Then([&] {
    EXPECT_TRUE(screen_.Contains(" Total Records: 3 "));
    EXPECT_FALSE(screen_.Contains("Dialing:"));
  });
  screen_.Escape();
  const std::string result = RunDialingDirectory();
  EXPECT_EQ(modem_->Dials(), std::vector<std::string>{"202"});
  EXPECT_EQ(modem_->lines.back(), "");  // one CR after a dial without carrier
  EXPECT_EQ(result, "9600,1,8,1,1,N");  // a dial was made: its entry's settings
  // The fixture opened the port at 2400, so the entry's speed was applied and stays after the
  // failed dial.
  EXPECT_EQ(serial::ComCurrentSpeed(), 9600u);
}

TEST_F(DialCycleTest, DialTimeStartsTheNextAttemptAndEscReturnsToTheList) {
  setup_.DialTime = 1;
  // setup_ is the fixture's own copy; the new dial time reaches the program through the setup
  // file.
  WriteSetup();
  WriteDirectory(Numbered(2));
  modem_->on_line = [&](const std::string& line) {
    if (line.empty()) modem_->Push("\r\nNO CARRIER\r\n");  // the CR cancelled the dial
    // The first dial gets no answer, so its time runs out. A line is recorded before this function
    // is called, so the count is already 2 during the second dial, and Esc arrives while that one
    // is in progress.
    if (line.rfind("ATDT", 0) != 0 || modem_->Dials().size() != 2) return;
    screen_.Escape();  // stops the dial: the list is back
    screen_.Then([&] { EXPECT_TRUE(screen_.Contains(" Total Records: 2 ")); });
    screen_.Escape();
  };
  screen_.Enter();
  RunDialingDirectory();
  EXPECT_EQ(Dialer().attempt, 2);
  // The dial still in progress is cancelled with a CR before the same number again.
  ASSERT_EQ(modem_->lines.size(), 4u);
  EXPECT_EQ(modem_->lines[0], "ATDT101");
  EXPECT_EQ(modem_->lines[1], "");
  EXPECT_EQ(modem_->lines[2], "ATDT101");
  EXPECT_EQ(modem_->lines[3], "");  // the CR after leaving the dial
}

TEST_F(DialCycleTest, SpaceHangsUpAndDialsTheNextTaggedEntry) {
  WriteDirectory(Numbered(3));
  modem_->on_line = [&](const std::string& line) {
    // Searched for anywhere in the line, because the hang-up command has other characters before
    // ATH0.
    if (line.find("ATH0") != std::string::npos) modem_->Push("\r\nNO CARRIER\r\n");
    if (line.rfind("ATDT", 0) == 0 && modem_->Dials().size() == 2) modem_->Connect();
  };
  Space();
  Down(2);
  Space();
  screen_.Enter();
  Space();  // while the first number is dialed
  const std::string result = RunDialingDirectory();
  EXPECT_EQ(modem_->lines,
            (std::vector<std::string>{"ATDT101", "~~~+++~~~ATH0", "ATDT303"}));
  EXPECT_EQ(result, "9600,1,8,1,1,N");
}

TEST_F(DialCycleTest, ChangedDialTimeHoldsForTheVisitAndRedialsTheSameEntry) {
  WriteDirectory(Numbered(5));
  modem_->on_line = [&](const std::string& line) {
    if (line.find("ATH0") != std::string::npos) modem_->Push("\r\nNO CARRIER\r\n");
    if (line.rfind("ATDT", 0) == 0 && modem_->Dials().size() == 2) modem_->Connect();
  };
  Down();
  Space();
  Down(3);
  Space();
  screen_.Enter();
  screen_.Type("c");
  screen_.Then([&] {
    EXPECT_TRUE(screen_.Contains("Current Dial Time is: 30"));
    EXPECT_TRUE(screen_.Contains("Change Time To:"));
  });
  screen_.Type("45");
  screen_.Enter();
  RunDialingDirectory();
  EXPECT_EQ(Dialer().setup.DialTime.get(), 45);
  // Starts zeroed and is filled from the file, so a read that fails cannot pass for the saved 30.
  tolvan::SetupRecord saved{};
  tolvan::ReadSetupRecord(saved);
  EXPECT_EQ(saved.DialTime.get(), 30);  // never saved
  // Entry 5 is tagged too, yet 202 is dialed again: changing the time hangs up but does not move
  // on in the queue.
  EXPECT_EQ(modem_->lines, (std::vector<std::string>{"ATDT202", "~~~+++~~~ATH0", "ATDT202"}));
}

}  // namespace
}  // namespace dialer::testing
