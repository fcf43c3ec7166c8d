// The terminal options dialog and the options pages: what they show, what
// OK writes back (only the page's own fields), what Cancel leaves (the file
// byte for byte), the missing file, and the help they run.
#include <sys/stat.h>

#include <functional>

#include "config/options_pages.h"
#include "config/terminal_options.h"
#include "config/tests/config_fixture.h"
#include "ui/screen.h"

namespace tolvan {
namespace {

using host::HeadlessFrontEnd;
using SetupPagesTest = ConfigFixture;

void Down(HeadlessFrontEnd& s) { s.Key(host::scan::kDown, 0); }
void Tabs(HeadlessFrontEnd& s, int n) {
  for (int i = 0; i < n; ++i) s.Tab();
}

// 84 characters for an 80-character path field.
constexpr const char* kLongPath =
    "D:"
    "\\DOWNLOADS\\FROM\\THE\\BOARDS\\OF\\THE\\NIGHT\\AND\\DAY\\KEPT\\HERE\\FOR\\LATER\\USE\\STORED"
    "\\NOW";

// Pairs a dialog's opener with the name printed on failure, so that one table can drive both the
// terminal dialog and the numbered pages.
struct Dialog {
  const char* name;
  std::function<void()> run;
};
const Dialog kTerminal{"terminal options", [] { TerminalOptionsDialog(); }};
const Dialog kGeneral{"page 3", [] { OptionsPageDialog(3); }};
const Dialog kPaths{"page 4", [] { OptionsPageDialog(4); }};
const Dialog kMacros{"page 5", [] { OptionsPageDialog(5); }};
const Dialog kArchivers{"page 7", [] { OptionsPageDialog(7); }};

// Each case stores the marked record, queues its keys, runs the dialog and compares the whole
// file. The first five press OK at once and must change no byte, although the capture buffer of
// 12345 and the first macro are wider than their fields on the page.
TEST_F(SetupPagesTest, OkWritesOnlyThePagesFields) {
  struct Case {
    Dialog dialog;
    std::function<void(HeadlessFrontEnd&)> keys;
    std::function<void(SetupRecord&)> expect;  // applied to the record before
  } cases[] = {
      {kTerminal, [](auto& s) { s.Function(10); }, [](SetupRecord&) {}},
      {kGeneral, [](auto& s) { s.Function(10); }, [](SetupRecord&) {}},
      {kPaths, [](auto& s) { s.Function(10); }, [](SetupRecord&) {}},
      {kMacros, [](auto& s) { s.Alt('O'); }, [](SetupRecord&) {}},
      {kArchivers, [](auto& s) { s.Function(10); }, [](SetupRecord&) {}},
      {kTerminal,
       [](auto& s) {
         // End jumps to the last speed, index 12.
         s.Key(host::scan::kEnd, 0);  // 115000
         s.Tab();
         Down(s);  // Even
         // Enter moves on from a group as Tab does, without changing it: the four steps go from
         // parity through port, data bits and stop bits to terminal type.
         s.Enter();
         s.Enter();
         s.Enter();
         s.Enter();
         s.Key(host::scan::kHome, 0);  // TTY
         // From terminal type past the status bar to echo; the three tabs further down go past two
         // flow control groups to DSR/DTR.
         Tabs(s, 2);
         Down(s);  // Echo: Off wraps round to On
         Tabs(s, 3);
         Down(s);  // DSR/DTR: Off to On
         s.Alt('O');
       },
       [](SetupRecord& r) {
         r.BaudIndex = 12;
         r.ParityIndex = 2;
         r.TerminalType = 1;
         r.Echo = 1;
         r.DsrDtr = 1;
       }},
      {kGeneral,
       [](auto& s) {
         Down(s);  // Hang-Up Prompt Off
         // Three radio groups come before the number fields, so three tabs reach the first of
         // those.
         Tabs(s, 3);
         // Ctrl+Y empties the field before typing. The later fields are typed into directly, and
         // there the new text replaces the old: 30 becomes 45, not 4530.
         s.Ctrl('Y');
         s.Type("-5");  // Scroll Back Buffer
         // Passes through Capture File Buffer, whose marked 12345 must survive the visit uncut.
         Tabs(s, 2);
         s.Type("45");  // Dial Time
         Tabs(s, 2);
         s.Type("AT&F1");  // Initialization
         Tabs(s, 5);
         s.Type("NO ANSWER");  // first no-connect string
         s.Function(10);
       },
       [](SetupRecord& r) {
         r.HangUpPrompt = 2;
         // The field is signed, so a negative number is stored as typed.
         r.ScrollBackBuffer = -5;
         r.DialTime = 45;
         r.InitString = "AT&F1";
         r.NoConnectStrings[0] = "NO ANSWER";
       }},
      {kPaths,
       [](auto& s) {
         s.Type(kLongPath);
         // Five fields on from the download directory is the image directory; the four passed on
         // the way must keep their text.
         Tabs(s, 5);
         s.Type("C:\\PICS");
         s.Function(10);
       },
       [](SetupRecord& r) {
         r.DownloadDir = std::string_view(kLongPath).substr(0, 80);  // cut to the field
         r.ImageDir = "C:\\PICS";
       }},
      {kMacros,
       [](auto& s) {
         Tabs(s, 2);
         // The caret and the M are stored as two characters; the page does not turn them into a
         // CR.
         s.Type("ATDT5551234^M");
         s.Function(10);
       },
       [](SetupRecord& r) { r.Macros[2] = "ATDT5551234^M"; }},
      {kArchivers,
       [](auto& s) {
         s.Type("ZIP2");
         s.Tab();
         s.Type("PKZIP.EXE");
         s.Tab();
         s.Type("-ex");
         // The five archiver rows have three fields each, numbered 0 to 14. The cursor is on field
         // 2, so 13 tabs lead to field 15, which is the first unarchiver's name and index 5 of
         // ArchiverNames.
         Tabs(s, 13);  // name of the first unarchiver
         s.Type("UNZIP");
         s.Function(10);
       },
       [](SetupRecord& r) {
         r.ArchiverNames[0] = "ZIP2";
         r.ArchiverPrograms[0] = "PKZIP.EXE";
         r.ArchiverFlags[0] = "-ex";
         r.ArchiverNames[5] = "UNZIP";
       }},
  };
  for (const Case& c : cases) {
    // A fresh record for each case, so that no case builds on what the one before saved.
    const SetupRecord before = MarkedSetup();
    WriteSetup(before);
    // The keys have to be queued first, because the dialog does not return until it has been
    // closed by one of them.
    c.keys(screen_);
    c.dialog.run();
    SetupRecord expected = before;
    c.expect(expected);
    EXPECT_EQ(ReadFile(kSetupFileName), Bytes(expected)) << c.dialog.name;
    // Keys left over would leak into the next case's dialog, so the script must be used up.
    EXPECT_TRUE(screen_.ScriptDone()) << c.dialog.name;
  }
}

// Each case makes a change first and then leaves by Escape or Alt+C, so a dialog that stores while
// editing, or on any way out, would be noticed.
TEST_F(SetupPagesTest, CancelLeavesTheFileByteForByte) {
  struct Case {
    Dialog dialog;
    std::function<void(HeadlessFrontEnd&)> keys;
  } cases[] = {
      {kTerminal,
       [](auto& s) {
         Down(s);
         s.Escape();
       }},
      {kTerminal,
       [](auto& s) {
         Down(s);
         s.Alt('C');
       }},
      {kGeneral,
       [](auto& s) {
         // Seven tabs, the 3 + 2 + 2 of the OK case above, lead to the initialization string.
         Tabs(s, 7);
         s.Type("ATX");
         s.Escape();
       }},
      {kPaths,
       [](auto& s) {
         s.Type("X");
         s.Alt('C');
       }},
      {kMacros,
       [](auto& s) {
         s.Type("X");
         s.Escape();
       }},
      {kArchivers,
       [](auto& s) {
         s.Type("X");
         s.Tab();
         s.Alt('C');
       }},
  };
  for (const Case& c : cases) {
    const SetupRecord before = MarkedSetup();
    WriteSetup(before);
    c.keys(screen_);
    c.dialog.run();
    EXPECT_EQ(ReadFile(kSetupFileName), Bytes(before)) << c.dialog.name;
  }
}

TEST_F(SetupPagesTest, PagesShowTheRecordAtTheirPlaces) {
  // A text expected at a column and row, both counted from 1. The strings are code page 437 bytes,
  // so one byte is one screen cell.
  struct Cell {
    int x, y;
    std::string text;
    uint8_t attr = 0;  // 0: not checked
  };
  // x 0: anywhere on the row.
  struct Case {
    Dialog dialog;
    std::vector<Cell> cells;
  } cases[] = {
      {kTerminal,
       {{1, 1, "\xDA\xC4"},
        {0, 1, " Terminal Options "},
        {2, 2, "Baud:"},
        {2, 8, "(\x07) 2400"},
        {2, 14, "( ) 115000"},
        {16, 3, "(\x07) None"},
        {28, 2, "Comports:"},
        {16, 10, "Data Bits:"},
        {40, 9, "(\x07) ANSI-BBS"},
        {70, 4, "(\x07) Off"},  // Echo
        {70, 10, "Auto Z:"},
        {40, 11, "   OK   "},
        {45, 13, "  Help  "},
        {50, 11, " Cancel "},
        {2, 15, ui::PadText("Select the baud rate you wish to initialize Tolvane with. ", 76)},
        {1, 16, "\xC0\xC4"}}},
      {kGeneral,
       {{2, 2, "Hang-Up Prompt"},
        {38, 3, "(\x07) On"},
        {54, 2, " Scroll Back Buffer:10  "},
        {54, 3, "Capture File Buffer:1   "},
        {54, 4, "          Dial Time:30 "},
        {54, 5, "       Redial Pause:1  "},
        {3, 6, "Initialization:ATZ "},
        {3, 8, "Dialing Prefix:ATDT "},
        {3, 9, "Dialing Suffix:    "},
        {3, 10, "Connect String:CONNECT "},
        {3, 11, "Hang-Up String:~~~+++~~~ATH0 "},
        {41, 8, "No Connect Str's:NO DIAL TONE "},
        {58, 9, "VOICE "},
        {58, 10, "BUSY "},
        {58, 11, "NO CARRIER "},
        {20, 13, "   OK   "},
        {35, 13, "  Help  "},
        {50, 13, " Cancel "}}},
      {kPaths,
       {{2, 2, "Download Directory", 79},
        {2, 3, "C:\\TOLVAN "},
        {2, 4, "Upload Directory", 79},
        {2, 6, "Default Capture File", 79},
        {2, 7, "C:\\TOLVAN\\TOLVAN.CAP "},
        {2, 12, "Image Files Directory", 79},
        {2, 13, "C:\\TOLVAN\\ "},
        {2, 14, "Default Editor", 79},
        {78, 3, "\xB3"},  // the fields end inside the frame
        {20, 17, "   OK   "}}},
      {kMacros,
       {{9, 4, "01:"}, {9, 13, "10:"}, {0, 1, " Macro Definitions "}, {50, 17, " Cancel "}}},
      {kArchivers,
       {{5, 2, "ARCHIVE", 79},
        {5, 3, "Name      Executable                                Flags", 78},
        {2, 4, " 1:ZIP "},
        {2, 8, " 5:ZOO "},
        {5, 9, "UNARCHIVE", 79},
        {5, 10, "Name      Executable", 78},
        {2, 11, " 1:ZIP "},
        {2, 15, " 5:ZOO "},
        {15, 4, std::string(40, ' ')},
        {57, 4, std::string(20, ' ')},
        {35, 17, "  Help  "}}},
  };
  for (const Case& c : cases) {
    // The plain defaults, not the marked record, because the expected texts are those of
    // DefaultSetup.
    WriteSetup(DefaultSetup());
    // Capturing c by reference works because the dialog, and with it this check, runs before the
    // loop moves on.
    screen_.Then([&] {
      for (const Cell& cell : c.cells) {
        if (cell.x == 0) {
          EXPECT_NE(screen_.Row(cell.y).find(cell.text), std::string::npos) << c.dialog.name;
          continue;
        }
        // The last column is included: "Baud:" at column 2 has five characters and is read from 2
        // to 6.
        EXPECT_EQ(screen_.Text(cell.x, cell.x + static_cast<int>(cell.text.size()) - 1, cell.y),
                  cell.text)
            << c.dialog.name << " at " << cell.x << "," << cell.y;
        if (cell.attr) {
          EXPECT_EQ(screen_.Attr(cell.x, cell.y), cell.attr) << c.dialog.name;
        }
      }
    });
    // Queued behind the check, so the dialog is still open while its cells are read.
    screen_.Escape();
    c.dialog.run();
  }
}

TEST_F(SetupPagesTest, HelpLineFollowsTheGroupAndScreenComesBack) {
  WriteSetup(DefaultSetup());
  // Stands where the dialog will cover it, to show afterwards that the old screen is put back.
  ui::ScreenWriteAt(1, 20, 0x07, "under the dialog");
  screen_.Tab();
  screen_.Tab();
  screen_.Then([&] {
    EXPECT_EQ(screen_.Text(2, 77, 15),
              ui::PadText("Select the Com Port you wish Tolvane to initialize for use. ", 76));
  });
  // The port group is the third of twelve, so nine more groups and then OK, Help and Cancel make
  // twelve tabs.
  Tabs(screen_, 12);  // Cancel, after the groups, OK and Help
  screen_.Then([&] { EXPECT_EQ(screen_.Text(2, 77, 15), ui::PadText("Cancel and Exit. ", 76)); });
  screen_.Enter();
  TerminalOptionsDialog();
  EXPECT_EQ(screen_.Text(1, 16, 20), "under the dialog");
  EXPECT_FALSE(screen_.Contains("Terminal Options"));
}

TEST_F(SetupPagesTest, MissingFileIsMadeFromTheDefaultsAndTheFormsChoices) {
  // Even a cancelled dialog leaves a file behind when there was none, and it holds the plain
  // defaults.
  screen_.Escape();
  TerminalOptionsDialog();
  EXPECT_EQ(ReadFile(kSetupFileName), Bytes(DefaultSetup()));
  ReloadSetup();  // a whole record to read after Cancel
  EXPECT_EQ(Bytes(Settings().main), Bytes(DefaultSetup()));

  // The first run made the file, so it has to go again before the missing file can be tried with
  // OK.
  std::filesystem::remove(dir_ / kSetupFileName);
  screen_.Function(10);
  TerminalOptionsDialog();
  SetupRecord expected = DefaultSetup();
  // Without a file the form starts from choices of its own, which OK then saves: 9600 instead of
  // the 2400 of DefaultSetup, and echo on instead of off.
  expected.BaudIndex = 8;     // 9600
  expected.TerminalType = 6;  // ANSI
  expected.Echo = 1;
  expected.DsrDtr = 1;
  EXPECT_EQ(ReadFile(kSetupFileName), Bytes(expected));

  std::filesystem::remove(dir_ / kSetupFileName);
  screen_.Function(10);
  OptionsPageDialog(3);  // what the page shows is what it writes
  const SetupRecord r = ReadSetup();
  // Page 3 opens with empty strings and zeros when no file exists, so OK stores those instead of
  // "ATZ" and 30, while fields of other pages get their defaults.
  EXPECT_EQ(r.InitString.length, 0);
  EXPECT_EQ(r.ScrollBackBuffer.get(), 0);
  EXPECT_EQ(r.DialTime.get(), 0);
  EXPECT_EQ(r.DownloadDir.str(), "C:\\TOLVAN");  // other pages from the defaults
}

TEST_F(SetupPagesTest, HelpKeyAndButtonRunTheViewerOnTheSetupHelp) {
  const std::filesystem::path viewer = dir_ / "viewer.sh";
  WriteFile("viewer.sh", "#!/bin/sh\necho \"$@\" >> \"" + (dir_ / "help.log").string() + "\"\n");
  // The host runs the script directly, so it needs the execute permission.
  ASSERT_EQ(chmod(viewer.c_str(), 0755), 0);
  // Program names are mapped at boot, so the machine starts again with "QS" leading to the script.
  Boot({{"QS", viewer}});
  WriteSetup(DefaultSetup());
  screen_.Function(1);
  screen_.Alt('H');
  // After both help runs the page must be back on the screen, still open and waiting for keys.
  screen_.Then([&] { EXPECT_TRUE(screen_.Contains(" General & Modem/Dialing Options ")); });
  screen_.Escape();
  OptionsPageDialog(3);
  EXPECT_EQ(ReadFile("help.log"), "ADDENTRY.HLP\nADDENTRY.HLP\n");
  // The front end is suspended once for each viewer run, by F1 and by the button.
  EXPECT_EQ(screen_.suspends(), 2);
}

}  // namespace
}  // namespace tolvan
