// The utility commands: choosing a file, reading text and help files through
// the viewer, archiving, printing, the DOS shell and the exit confirmation.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace tolvan {

// kind 'U' upload, 'D' download, 'A' archive, 'P' print, other: unarchive.
// True with the chosen path when the chooser ended with OK.
bool ChooseFile(char kind, std::string& path);
bool ChooseFileTitled(std::string_view title, std::string& path);

void ReadTextFile();
void MainHelp();   // the viewer on "mainmenu.hlp"
void FullHelp();   // the viewer on "total.hlp"
// Runs the viewer on a help file: screen saved and restored, mouse reset.
void ShowHelpFile(std::string_view name);
void ArchiveFile(int kind);  // 1 archive, 2 unarchive
void PrintFile();
void PrinterErrorBox();
// Screen saved and cleared and the pointer hidden while program runs; all
// put back afterwards.
void RunOnClearScreen(const std::function<void()>& program);
void DosShell();
bool ExitConfirmation();
// "^M" ends a macro: what precedes it goes out with a carriage return.
void SendMacro(std::string_view macro);

}  // namespace tolvan
