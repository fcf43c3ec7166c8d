// The setup pages as the terminal reaches them: the system menu's setup
// items and the first run without "setup.sls".
#include <fstream>
#include <iterator>

#include "host/scan_codes.h"
#include "session/commands.h"
#include "session/first_run.h"
#include "session/tests/terminal_fixture.h"

namespace tolvan {
namespace {

using SetupItemsTest = TerminalFixture;

// A file that is missing or cannot be opened reads as an empty string, so a later comparison fails
// instead of throwing.
std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
// Takes the record's whole memory image, so a comparison also catches a changed byte in a field
// that no test names.
std::string Bytes(const SetupRecord& r) {
  return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

TEST_F(SetupItemsTest, TerminalOptionsReSetTheOpenLineAndTheClickBar) {
  OpenLine();
  // OpenLine opens the driver at 2400 but leaves the terminal's own speed alone, so it is matched
  // here before the page changes both.
  Term().current_speed = 2400;
  RecreateSetup(DefaultSetup());
  // The keys are queued before CmdSetupItem because the page reads them while that call runs;
  // their order follows the order of the fields.
  screen_.Key(host::scan::kEnd, 0);  // 115000
  screen_.Tab();
  screen_.Key(host::scan::kDown, 0);  // Even
  screen_.Tab();
  screen_.Key(host::scan::kDown, 0);  // COM2: the open port stays
  screen_.Tab();
  screen_.Key(host::scan::kDown, 0);  // 7 data bits
  screen_.Tab();
  screen_.Key(host::scan::kDown, 0);  // 2 stop bits
  screen_.Function(10);
  CmdSetupItem(402);
  EXPECT_EQ(Settings().main.BaudIndex, 12);
  EXPECT_EQ(Settings().main.ComPort, 2);
  EXPECT_EQ(Term().current_speed, 115000u);
  EXPECT_EQ(serial::ComCurrentPort(), 1);
  EXPECT_EQ(serial::ComCurrentSpeed(), 115000u);
  EXPECT_EQ(line_->Format().parity, 'E');
  EXPECT_EQ(line_->Format().data_bits, 7);
  EXPECT_EQ(line_->Format().stop_bits, 2);
  // Columns 68 to 80 hold 13 characters, so the leading blank counts: 1 blank, 6 digits, 1 blank,
  // 5 for "E-7-2".
  EXPECT_EQ(screen_.Text(68, 80, 25), " 115000 E-7-2");
}

TEST_F(SetupItemsTest, EveryPageItemReloadsTheMainCopy) {
  OpenLine();
  struct Case {
    int id;
    const char* title;
    std::function<void()> keys;
    std::function<bool(const SetupRecord&)> changed;
  } cases[] = {
      {403, " General & Modem/Dialing Options ",
       [&] {
         for (int i = 0; i < 7; ++i) screen_.Tab();
         screen_.Type("AT&F");
       },
       [](const SetupRecord& r) { return r.InitString.str() == "AT&F"; }},
      {405, " File Paths Options ", [&] { screen_.Type("C:\\DL"); },
       [](const SetupRecord& r) { return r.DownloadDir.str() == "C:\\DL"; }},
      {406, " Macro Definitions ", [&] { screen_.Type("HELLO^M"); },
       [](const SetupRecord& r) { return r.Macros[0].str() == "HELLO^M"; }},
      {408, " Archive/Unarchive Utilities ", [&] { screen_.Type("ARJ"); },
       [](const SetupRecord& r) { return r.ArchiverNames[0].str() == "ARJ"; }},
  };
  for (const Case& c : cases) {
    RecreateSetup(DefaultSetup());
    Settings().main = DefaultSetup();
    // Queued ahead of the page's keys, so the title is checked while the page is still up, before
    // F10 leaves it.
    screen_.Then([&] { EXPECT_TRUE(screen_.Contains(c.title)) << c.id; });
    c.keys();
    screen_.Function(10);
    CmdSetupItem(c.id);
    EXPECT_TRUE(c.changed(Settings().main)) << c.id;
  }
  // The modem configuration, left with Esc, changes nothing.
  RecreateSetup(DefaultSetup());
  // Settings().main is not assigned here as it is in the loop, where the last case left "ARJ" in
  // it. The comparison below therefore also needs the defaults to have come back into the main
  // copy.
  screen_.Escape();
  CmdSetupItem(409);
  EXPECT_EQ(Bytes(Settings().main), Bytes(DefaultSetup()));
}

TEST_F(SetupItemsTest, FirstRunShowsTheSetupPagesInTurn) {
  // Each page is left with Esc, but the macros get one and are saved.
  const std::vector<std::string> titles = {
      " Terminal Options ",   " Modem Configuration ", " General & Modem/Dialing Options ",
      " File Paths Options ", " Macro Definitions ",   " Archive/Unarchive Utilities "};
  std::vector<std::string> seen;
  // Runs when the program waits for a key and none is queued, and answers one page each time. The
  // keys for a page are queued together, so a known page adds its title once.
  screen_.OnStallDo([&] {
    std::string title = "(unknown page)";
    for (const std::string& t : titles)
      if (screen_.Row(1).find(t) != std::string::npos) title = t;
    seen.push_back(title);
    ASSERT_LT(seen.size(), 12u) << screen_.Dump();
    if (title == " Macro Definitions ") {
      screen_.Type("ATI^M");
      screen_.Function(10);
    } else {
      screen_.Escape();
    }
  });
  FirstRunSetup();
  std::vector<std::string> known;
  for (const std::string& t : seen)
    if (t != "(unknown page)") known.push_back(t);  // a page of another module
  // Compares order and count together: a page that is skipped, repeated or out of turn fails here.
  EXPECT_EQ(known, titles);
  SetupRecord expected = DefaultSetup();
  expected.Macros[0] = "ATI^M";
  EXPECT_EQ(FileBytes(dir_ / kSetupFileName), Bytes(expected));
  EXPECT_EQ(Bytes(Settings().main), Bytes(expected));
}

}  // namespace
}  // namespace tolvan
