// Utility commands of the terminal.
#include "session/utilities.h"

#include "config/setup_file.h"
#include "emulation/emulation.h"
#include "platform/runtime.h"
#include "serial/com_driver.h"
#include "session/commands.h"
#include "session/file_chooser.h"
#include "session/usage_log.h"
#include "ui/menu.h"
#include "ui/message_box.h"
#include "ui/mouse.h"
#include "ui/saved_screen.h"
#include "ui/screen.h"
#include "ui/system.h"

namespace tolvan {

// Runs the terminal's utility commands, most of them by saving the screen, handing over to another
// program and restoring the screen afterwards. File choices end up in ChooseFileTitled, which sets
// path only when the chooser returns 3, so callers go on only when it gives true. Archiver
// programs and flags come from the main set-up record. SendMacro writes to the serial line
// instead, and passes the same bytes to the usage log.
bool ChooseFileTitled(std::string_view title, std::string& path) {
  session::FileChooser chooser;
  chooser.SetTitle(title);
  if (chooser.Run() != 3) return false;
  path = chooser.path();
  return true;
}

bool ChooseFile(char kind, std::string& path) {
  switch (kind) {
    case 'U': return ChooseFileTitled(" Upload File ", path);
    case 'D': return ChooseFileTitled(" Download File ", path);
    case 'A': return ChooseFileTitled(" Archive File ", path);
    case 'P': return ChooseFileTitled(" Print File ", path);
    default: return ChooseFileTitled(" Unarchive File ", path);
  }
}

void ReadTextFile() {
  ui::SavedScreen saved;
  saved.Save();
  std::string path;
  if (ChooseFileTitled(" Read Text File ", path)) ui::RunCommand("QS.EXE", {path});
  saved.Restore();
}

void ShowHelpFile(std::string_view name) {
  ui::SavedScreen saved;
  saved.Save();
  ui::RunOnShippedFile("QS.EXE", name);
  saved.Restore();
  ui::MouseReset();
  ui::MouseShow();
}

void MainHelp() { ShowHelpFile("mainmenu.hlp"); }
void FullHelp() { ShowHelpFile("total.hlp"); }

// Archivers 1 to 5 in the set-up pack and 6 to 10 unpack; any kind but 1 means unpack. The arrays
// count from 0, hence k - 1.
void ArchiveFile(int kind) {
  const SetupRecord& s = Settings().main;
  const bool archive = kind == 1;
  ui::PopMenu menu;
  menu.SetStyleTitle(3, archive ? " Archive " : " Unarchive ");
  // Maps the menu number back to the archiver, because unnamed ones are skipped and the rest
  // numbered without gaps. With only 6 and 8 named, item 2 stands for 8 and runs
  // ArchiverPrograms[7]. Index 0 stays unused, so five items need six places.
  int entry_of_item[6] = {};
  int n = 0;
  for (int k = archive ? 1 : 6; k <= (archive ? 5 : 10); ++k) {
    const std::string name = s.ArchiverNames[k - 1].str();
    if (name.empty()) continue;
    ++n;
    entry_of_item[n] = k;
    menu.AddItem("~" + std::to_string(n) + "~ " + name + std::string(archive ? 16 : 15, ' '), n,
                 '0' + n);
  }
  const int chosen = menu.Run();
  if (chosen <= 0 || chosen > n) return;
  std::string path;
  if (!ChooseFile(archive ? 'A' : 'N', path)) return;
  const int k = entry_of_item[chosen];
  ui::SavedScreen saved;
  saved.Save();
  // This call is a toggle and must be paired with the one after the command; a return between them
  // would leave the hooks switched.
  EmuToggleHooks();
  // The chosen file reaches the archiver as one quoted word.
  ui::RunCommand(s.ArchiverPrograms[k - 1].str() + " " + s.ArchiverFlags[k - 1].str(), {path});
  EmuToggleHooks();
  saved.Restore();
}

void PrinterErrorBox() {
  ui::MessageBox box(1, " Printer Error ");
  for (const char* line : {"", " Please check your printer and", " make sure it is properly setup",
                           " and try again. ", "", " LPT ports 1 thru 3 are supported. ", ""})
    box.AddLine(line);
  box.Show();
}

// Uses the first of LPT1 to LPT3 that reports ready, and looks for it before asking for a file. An
// I/O error from there on ends the program through Check.
void PrintFile() {
  int lpt = 0;
  for (int p = 1; p <= 3 && lpt == 0; ++p)
    if (ui::PrinterReady(p)) lpt = p;
  if (lpt == 0) {
    PrinterErrorBox();
    return;
  }
  std::string path;
  if (!ChooseFile('P', path)) return;
  pc::rt::TextFile printer, text;
  printer.Assign("LPT" + std::to_string(lpt));
  pc::rt::Check(printer.Rewrite());
  text.Assign(path);
  pc::rt::Check(text.Reset());
  std::string line;
  while (!text.Eof()) {
    pc::rt::Check(text.ReadLn(line));
    pc::rt::Check(printer.Write(line));
    // ReadLn gives the line without its ending, so the printer gets a CR LF here.
    pc::rt::Check(printer.Write("\r\n"));
  }
  pc::rt::Check(text.Close());
  pc::rt::Check(printer.Close());
}

void RunOnClearScreen(const std::function<void()>& program) {
  ui::SavedScreen saved;
  saved.Save();
  ui::ScreenClear(7, ' ');
  ui::MouseHide();
  bool left, middle, right;
  int x, y;
  // The pointer's position is read before the program runs, so that it can be put back whatever
  // the program does with the mouse.
  ui::MouseGetStatus(left, middle, right, x, y);
  program();
  saved.Restore();
  ui::MouseSetPosition(x, y);
  ui::MouseShow();
}

void DosShell() {
  RunOnClearScreen([] { ui::RunShell("Type EXIT to return to TOLVAN"); });
}

bool ExitConfirmation() {
  ui::PromptBox box(1, "");
  box.AddLine("");
  box.AddLine(" Are you Sure You Wish to Exit? ");
  box.AddLine("");
  box.SetButton(1, " ~Y~es ", 'Y', 3);
  box.SetButton(2, " ~N~o ", 'N', 4);
  // Only the Yes button's result, 3, confirms; any other way out of the box counts as no.
  return box.Show() == 3;
}

// A macro without "^M" sends nothing, and text after the first "^M" is dropped: "ATDT5551234^Mabc"
// goes out as "ATDT5551234" and a CR. That CR also makes NoteSent take the number as the next
// call's name.
void SendMacro(std::string_view macro) {
  const size_t end = macro.find("^M");
  if (end == std::string_view::npos) return;
  const std::string sent = std::string(macro.substr(0, end)) + "\r";
  serial::ComPutString(sent);
  NoteSent(sent);
  CommandPause(200);
}

}  // namespace tolvan
