// The system menu: its 25 lines, the start keys that reopen a pull-down, and
// what each item id does.
#include "session/system_menu.h"

#include "platform/cpu.h"
#include "session/click_bar.h"
#include "session/commands.h"
#include "session/terminal_state.h"
#include "session/utilities.h"
#include "ui/keys.h"
#include "ui/menu.h"
#include "ui/message_box.h"
#include "ui/saved_screen.h"
#include "ui/screen.h"

namespace tolvan {
namespace {

// Joins the parts with double quotes as separators, so a label or help text must not hold a quote
// itself. Item(" E~x~it ", "Exit The Terminal", 9999) gives: E~x~it "Exit The Terminal"9999, with
// the label's blanks kept.
std::string Item(const char* label, const char* help, int id) {
  return std::string(label) + '"' + help + '"' + std::to_string(id);
}
// For headings without an id. The Dialer and Help headings carry ids (500 and 1000) and are
// therefore built with Item.
std::string Pulldown(const char* label, const char* help) {
  return std::string(label) + '"' + help;
}

void About() {
  ui::MessageBox box(1, " About ");
  box.AddLine("");
  box.AddLine("  Tolvane Ver 1.0  ");
  box.AddLine("  Terminal with dialing directory,  ");
  box.AddLine("  ANSI and AVATAR emulation,  ");
  box.AddLine("  XModem, ZModem and external protocols.  ");
  box.AddLine("");
  box.Show();
}

}  // namespace

// The list is built on the first call and kept, so the returned reference stays valid. An id added
// here does something only if the switch in SystemMenu has a case for it.
const std::vector<std::string>& SystemMenuLines() {
  static const std::vector<std::string> lines = {
      Pulldown("\\ \xF0 ", "System Commands"),
      Item(" ~A~bout...        ", "About this program", 100),
      Item(" ~R~efresh display ", "Redraw the screen", 101),
      Pulldown("\\ ~F~ile ", "File management commands (Open, New, Save, etc.)"),
      Item(" ~R~ead...       ", "Locate and Read a Text File", 201),
      Item(" ~U~narchive     ", "Unarchive a file", 202),
      Item(" ~A~rchive       ", "Archive a file", 203),
      "-",
      Item(" ~P~rint         ", "Print a Text File on the first ready printer", 207),
      Item(" ~G~et info...   ", "Show status information", 208),
      Item(" ~D~OS shell     ", "Temporarily exit to DOS", 209),
      Item(" E~x~it          ", "Exit The Terminal", 9999),
      Pulldown("\\ ~S~etup Options ", "Setup Terminal Options"),
      Item(" ~S~creen Colors       ", "Screen colours are fixed in this version", 401),
      Item(" ~T~erminal            ", "Terminal Setup Options", 402),
      Item(" ~G~eneral/Modem       ", "General & Modem/Dialing Options", 403),
      Item(" ~F~ile Paths          ", "Files Paths and Default File Functions/Programs", 405),
      Item(" ~M~acro definitions   ", "Define Macros for System Use.", 406),
      Item(" ~P~rotocols           ", "Define External Protocols                         ", 407),
      Item(" ~A~rchival Utilities  ", "Define the Archival tools and parameters needed.  ", 408),
      Item(" ~C~onfigure Modem     ", "Configure and Initialize Modem", 409),
      Item("\\ ~D~ialer ", "Dialing Directory ", 500),
      Item(" ~A~ccess the Dialing Directory ", "Access The Complete Listing of numbers to dial. ",
           501),
      Item("\\ ~H~elp ", "Get online help", 1000),
      Item(" ~A~ccess the Main Help File ", "Read the Main Help File for Complete Overview.  ",
           1001),
  };
  return lines;
}

void SystemMenu() {
  TerminalState& t = Term();
  ui::SavedScreen saved;
  // Taken before row 25 is overwritten, so that closing the menu can bring back the terminal's
  // picture.
  saved.Save();
  t.exit_requested = false;
  // The key handed to each new run of the menu. It starts as Enter; commands from the File, Setup
  // and Help pull-downs change it to that pull-down's Alt key, so the menu comes back where the
  // user left it.
  int start_key = ui::key::kEnter;
  for (;;) {
    ui::ScreenFillBox(1, 25, 80, 25, 0x1F, ' ');
    ui::ScreenWriteAt(2, 25, 0, "     \xB3  ");
    int id = 0;
    {
      // The inner block ends the menu object's life before the chosen command runs; only the id is
      // carried out.
      ui::BarMenu menu;
      for (const std::string& line : SystemMenuLines()) menu.AddLine(line);
      id = menu.Run(start_key);
    }
    // Stored before the switch because the terminal loop reads it later: TerminalPass ends the
    // program's loop on exit_requested only when this is 9999. Escape also sets exit_requested,
    // but with id 0, and so merely closes the menu.
    t.last_menu_id = id;
    ui::ScreenGotoXY(25, 15);
    switch (id) {
      case 0: t.exit_requested = true; break;
      case 9999:
        // Answering No leaves the flag false, so the loop shows the menu again.
        if (ExitConfirmation()) t.exit_requested = true;
        break;
      case 501:
        ui::ScreenFillBox(1, 1, 80, 1, 7, ' ');
        CmdDialingDirectory();
        DrawClickBar(CurrentLineSettingsText('N'));
        return;  // the saved screen is dropped without being restored
      case 100: About(); break;
      case 101: RefreshScreen(); break;
      case 201: start_key = ui::key::Alt('F'); CmdReadTextFile(); break;
      // One command serves both directions: 2 for Unarchive, 1 for Archive.
      case 202: start_key = ui::key::Alt('F'); CmdArchive(2); break;
      case 203: start_key = ui::key::Alt('F'); CmdArchive(1); break;
      case 207: start_key = ui::key::Alt('F'); CmdPrintFile(); break;
      case 208: start_key = ui::key::Alt('F'); CmdSystemInfo(); break;
      case 209: start_key = ui::key::Alt('F'); CmdDosShell(); break;
      case 402: case 403: case 405: case 406: case 407: case 408: case 409:
        start_key = ui::key::Alt('S');
        CmdSetupItem(id);
        break;
      case 1001: start_key = ui::key::Alt('H'); CmdFullHelp(); break;
      // Ids without a case, such as 401, come here and the menu simply runs again with the start
      // key it last had.
      default: break;
    }
    // Tested after every command that stays in the loop. The click bar is drawn after the restore,
    // so the saved picture cannot cover it with older settings.
    if (t.exit_requested) {
      saved.Restore();
      saved.Done();
      DrawClickBar(CurrentLineSettingsText('N'));
      return;
    }
  }
}

}  // namespace tolvan
