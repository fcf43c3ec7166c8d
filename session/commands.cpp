// The command key table and the commands behind keys, click bar and menu.
#include "session/commands.h"

#include "config/modem_configuration.h"
#include "config/options_pages.h"
#include "config/setup_file.h"
#include "config/terminal_options.h"
#include "dialer/dialing_directory.h"
#include "platform/cpu.h"
#include "serial/com_driver.h"
#include "session/capture.h"
#include "session/click_bar.h"
#include "session/modem_control.h"
#include "session/own_files.h"
#include "session/scrollback.h"
#include "session/system_info.h"
#include "session/system_menu.h"
#include "session/terminal_state.h"
#include "session/usage_log.h"
#include "session/utilities.h"
#include "transfer/ext_protocols.h"
#include "transfer/protocol_menu.h"
#include "ui/mouse.h"

namespace tolvan {

// Maps command keys and setup item numbers to actions, most of them thin calls into other modules.
// Commands that alter the line settings or the bar end in DrawClickBar, usually with a text built
// by CurrentLineSettingsText from the terminal state and the setup. State must therefore be
// updated before that text is made. Results go back through the shared terminal state, such as
// end_loop for leaving the terminal.
void CommandPause(uint32_t milliseconds) { pc::Delay(milliseconds); }

void CmdSystemMenu() { SystemMenu(); }

void CmdExit() {
  // Nothing is torn down here; the flag leaves it to the terminal loop to finish.
  if (ExitConfirmation()) Term().end_loop = true;
}

// When nothing was dialed the click bar and the line stay as they were.
void CmdDialingDirectory() {
  const std::string text = dialer::RunDialingDirectory();
  // An empty text would be parsed as speed 0 and stored as the current speed, so it must not reach
  // DrawClickBar.
  if (!text.empty()) DrawClickBar(text);
  if (serial::ComCarrier() && !CallUp()) {
    NoteDialed(dialer::DialedEntryName());
    WatchCarrier();
  }
}

void CmdProtocolMenu(int direction) {
  ProtocolContext context;
  context.choose_file = ChooseFile;
  context.current_speed = Term().current_speed;
  // The transfer's result is written straight into the terminal state through this pointer, as the
  // context itself is gone when the command returns.
  context.zmodem_result = &Term().zmodem_ok;
  ChooseProtocol(direction, context);
}

void CmdHangUp() { HangUp(); }

void CmdArchive(int kind) { ArchiveFile(kind); }

void CmdPrintFile() { PrintFile(); }

void CmdSystemInfo() { ShowSystemInfo(); }

void CmdReadTextFile() {
  ReadTextFile();
  ui::MouseReset();
  ui::MouseShow();
}

void CmdDosShell() { DosShell(); }

void CmdNextFace() {
  DrawClickBar(CurrentLineSettingsText('C'));
  // A right button held on the bar's first field matches the mouse rule again on later passes; the
  // pause keeps the faces from racing by.
  CommandPause(200);
}

void CmdMacro(int n) {
  // Macros are numbered from 1 but stored from 0, so macro 10 is element 9; other numbers are
  // ignored.
  if (n >= 1 && n <= 10) SendMacro(Settings().main.Macros[n - 1].str());
}

void CmdCycleClickMode() {
  char& mode = Term().click_mode;
  // The order is C, Y, N and back to C. The mode is changed here directly, and the text's click
  // field of 0 then makes DrawClickBar keep it and just renew the label.
  mode = mode == 'C' ? 'Y' : mode == 'Y' ? 'N' : 'C';
  DrawClickBar(CurrentLineSettingsText('N'));
  CommandPause(200);
}

void CmdMainHelp() { MainHelp(); }

void CmdFullHelp() { FullHelp(); }

void CmdScrollBack() { ShowScrollBack(); }

void CmdCapture() { ToggleCapture(); }

void CmdSetupItem(int id) {
  switch (id) {
    case 402: TerminalOptionsDialog(); break;
    case 403: OptionsPageDialog(3); break;
    case 405: OptionsPageDialog(4); break;
    case 406: OptionsPageDialog(5); break;
    case 407: EditExtProtocols(); break;
    case 408: OptionsPageDialog(7); break;
    case 409: ModemConfiguration(); break;
    default: break;
  }
  // The reload comes first because the steps after it work from the settings. It also runs for an
  // id that opened no dialog.
  ReloadSetup();
  ProtectOwnFiles();  // the capture and usage-log names may have changed
  // Item 402 alone re-sets the open port; after the other pages the line stays as it is.
  if (id == 402) ApplyTerminalOptions();
}

void ApplyTerminalOptions() {
  // The open port takes the new speed and line format at once.
  const SetupRecord& s = Settings().main;
  const uint32_t speed = BaudRateOf(s.BaudIndex, Term().current_speed);
  serial::ComSetLine(serial::ComCurrentPort(), static_cast<int32_t>(speed),
                     ParityLetterOf(s.ParityIndex), DataBitsOf(s.DataBitsIndex),
                     s.StopBitsIndex == 2 ? 2 : 1);
  // This must precede CurrentLineSettingsText, which reads current_speed. With the old value still
  // there, DrawClickBar would parse it back and overwrite both the new speed and BaudIndex.
  Term().current_speed = speed;
  DrawClickBar(CurrentLineSettingsText('N'));
}

void DispatchCommandKey(uint8_t scan) {
  switch (scan) {
    case 0x32: CmdSystemMenu(); break;                 // Alt-M
    case 0x2D: CmdExit(); break;                       // Alt-X
    case 0x20: CmdDialingDirectory(); break;           // Alt-D
    case 0x51: CmdProtocolMenu(1); break;              // PgDn
    case 0x49: CmdProtocolMenu(2); break;              // PgUp
    case 0x23: CmdHangUp(); break;                     // Alt-H
    case 0x16: CmdArchive(2); break;                   // Alt-U
    case 0x1E: CmdArchive(1); break;                   // Alt-A
    case 0x19: CmdPrintFile(); break;                  // Alt-P
    case 0x22: CmdSystemInfo(); break;                 // Alt-G
    case 0x17: CmdSystemInfo(); break;                 // Alt-I
    case 0x2E: RefreshScreen(); break;                 // Alt-C
    case 0x13: CmdReadTextFile(); break;               // Alt-R
    case 0x1F: CmdDosShell(); break;                   // Alt-S
    case 0x76: CmdNextFace(); break;                   // Ctrl-PgDn
    case 0x82: CmdCycleClickMode(); break;             // Alt-minus
    case 0x3B: CmdMainHelp(); break;                   // F1
    case 0x30: CmdScrollBack(); break;                 // Alt-B
    case 0x26: CmdCapture(); break;                    // Alt-L
    default:
      // The ten scan codes run in key order: 0x78 gives macro 1 and 0x81, Alt-0, gives macro 10.
      // The next code, 0x82, has its own case above, and codes outside the table do nothing.
      if (scan >= 0x78 && scan <= 0x81) CmdMacro(scan - 0x78 + 1);  // Alt-1 .. Alt-0
      break;
  }
}

}  // namespace tolvan
