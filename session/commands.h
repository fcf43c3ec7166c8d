// The terminal's commands as the command keys, the click bar and the system
// menu reach them.
#pragma once
#include <cstdint>

namespace tolvan {

// Extended key with this scan code, from the terminal loop.
void DispatchCommandKey(uint8_t scan);

void CmdSystemMenu();
void CmdExit();                  // ExitConfirmation; Yes ends the loop
void CmdDialingDirectory();      // then the click bar from the directory's result
void CmdProtocolMenu(int direction);  // 1 download, 2 upload
void CmdHangUp();
void CmdArchive(int kind);       // 1 archive, 2 unarchive
void CmdPrintFile();
void CmdSystemInfo();
void CmdReadTextFile();          // then mouse reset and pointer shown
void CmdDosShell();
void CmdNextFace();
void CmdMacro(int n);            // 1..10
void CmdCycleClickMode();
void CmdMainHelp();
void CmdFullHelp();
void CmdScrollBack();
void CmdCapture();               // Alt-L: capture file on or off
// Setup pages from the system menu (402 ... 409); each ends with ReloadSetup.
void CmdSetupItem(int id);
// After the terminal options: the open port re-set from the main copy's
// speed, parity, data and stop bits, the current speed, the click bar.
void ApplyTerminalOptions();

// Pauses as the command layer does after repeating commands.
void CommandPause(uint32_t milliseconds);

}  // namespace tolvan
