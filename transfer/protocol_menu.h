// The download and upload protocol menus: the four built-in protocols and
// up to six external ones from "extprots.sls", and running the choice.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "transfer/ext_protocols.h"

namespace tolvan {

// What the menus take from the terminal session.
struct ProtocolContext {
  // The session's file chooser: kind 'D' (" Download File ") or 'U'
  // (" Upload File "); true with the path when a file was chosen.
  std::function<bool(char kind, std::string& path)> choose_file;
  uint32_t current_speed = 0;       // the session's line speed, for ZModem
  bool* zmodem_result = nullptr;    // where the session keeps ZModem's result
};

// The help row of the menu when "extprots.sls" is missing or short.
inline constexpr const char* kNoExtProtocolsNote =
    " No external protocols: extprots.sls is missing or short. See Setup, Protocols.";

// direction 1 = download, anything else = upload. Shows the menu and runs
// the chosen transfer. A missing or short "extprots.sls" gives the built-in
// protocols alone, with kNoExtProtocolsNote on the help row.
void ChooseProtocol(int direction, const ProtocolContext& context);

// One menu item; entry is the external protocol's index 0..5, or -1.
struct ProtocolMenuItem {
  std::string text;
  int id = 0;
  int key = 0;
  int entry = -1;
};
// The built-in items (ids 1..4), then one per named entry (ids 5 on).
std::vector<ProtocolMenuItem> ProtocolMenuItems(const ExtProtocolTable& table);
// The name with the first occurrence of hot framed by "~" (the same letter
// in the other case when it does not occur as given), and one blank.
std::string HotLetterText(std::string_view name, std::string_view hot);
// 'A'..'Z': the letter's code; anything else 64.
int HotKeyCode(std::string_view hot);

// Runs an external protocol's batch through the command interpreter with
// the open line of port as its standard input and output, and the file
// paths (DOS paths) as its arguments, each one quoted word. The batch is
// looked for in the current folder (as given, or with .BAT, .COM or .EXE;
// one that is not executable runs through sh), then on PATH (as given or in
// lower case, with or without such an extension). It runs in folder (made
// when missing, as a download folder is; a folder that cannot be made
// current ends the program with the runtime's I/O error report), or in the
// current folder when folder is empty; the current folder stays what it
// was. Returns the DOS error code; an empty batch name runs nothing (error 2).
uint16_t RunExternalProtocol(std::string_view batch, const std::vector<std::string>& files, int port,
                             std::string_view folder = {});
// The names under which a batch is looked for in the current folder (none
// for a name with a drive or folder part).
std::vector<std::string> BatchFileNames(std::string_view batch);

}  // namespace tolvan
