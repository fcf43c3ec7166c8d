// The protocol menus: building the items, running XModem, ZModem or an
// external protocol for the choice.
#include "transfer/protocol_menu.h"

#include "config/setup_file.h"
#include "platform/dos.h"
#include "platform/runtime.h"
#include "transfer/transfer_log.h"
#include "transfer/folders.h"
#include "transfer/xmodem.h"
#include "transfer/zmodem.h"
#include "ui/menu.h"
#include "ui/saved_screen.h"
#include "ui/system.h"

namespace tolvan {
namespace {

constexpr const char* kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

void RunXmodem(int direction, int id, const ProtocolContext& context) {
  std::string path;
  if (!context.choose_file || !context.choose_file(direction == 1 ? 'D' : 'U', path)) return;
  const bool crc = id != 3, one_k = id == 1;
  XmodemTransfer(direction == 1 ? 1 : 2, crc, one_k, Settings().main.ComPort, path);
}

void RunZmodem(int direction, const ProtocolContext& context) {
  const SetupRecord& s = Settings().main;
  std::string path;
  if (direction != 1 && (!context.choose_file || !context.choose_file('U', path))) return;
  ui::SavedScreen saved;
  saved.Save();
  // A good upload ends with the ZFIN exchange, as a ZModem session ends:
  // the receiver is not told the transfer was cancelled.
  const bool ok = direction == 1 ? ZmodemReceive(s.DownloadDir.str(), s.ComPort, context.current_speed, true)
                                 : ZmodemSend(path, true, s.ComPort, context.current_speed);
  saved.Restore();
  if (context.zmodem_result) *context.zmodem_result = ok;
}

void RunExternal(int direction, const ExtProtocolTable& table, int entry, const ProtocolContext& context) {
  const bool download = direction == 1;
  const bool needs_names = (download ? table.DownloadNames : table.UploadNames)[entry].str() == "Y";
  std::string path;
  bool chosen = true;
  if (needs_names) {
    const std::string here = CurrentDirectory();
    // A download names the file to write in the download folder; an upload
    // picks the file to send from the upload folder.
    const SetupRecord& s = Settings().main;
    ChangeDirectory(download ? s.DownloadDir.str() : s.UploadDir.str());
    chosen = context.choose_file && context.choose_file(download ? 'D' : 'U', path);
    // A name typed as such is relative to that folder: made whole here.
    std::string full;
    if (chosen && pc::dos::FullPath(path, full) == 0) path = full;
    ChangeDirectory(here);
  }
  if (!chosen) return;
  ui::SavedScreen saved;
  saved.Save();
  const std::string batch = (download ? table.DownloadBatch : table.UploadBatch)[entry].str();
  std::vector<std::string> files;
  if (needs_names) files.push_back(path);
  // A download program names the files it writes after what the remote
  // sends: it runs in the download folder, never beside TOLVAN's own files.
  const bool ran = RunExternalProtocol(batch, files, Settings().main.ComPort,
                                       download ? Settings().main.DownloadDir.str() : "") == 0;
  // The program's exit code is all there is to say how it went.
  RecordTransfer({table.Names[entry].str(), download, needs_names ? path : "",
                  ran && pc::dos::ExitCode() == 0 ? "OK" : "failed"});
  saved.Restore();
}

}  // namespace

std::string HotLetterText(std::string_view name, std::string_view hot) {
  std::string text(name);
  if (!hot.empty()) {
    size_t at = text.find(hot[0]);
    if (at == std::string::npos) {
      const auto c = static_cast<uint8_t>(hot[0]);
      const uint8_t other = ui::CaseMapChar(c) == c ? ui::LowerCaseChar(c) : ui::CaseMapChar(c);
      at = text.find(static_cast<char>(other));
    }
    if (at != std::string::npos) text = text.substr(0, at) + "~" + text[at] + "~" + text.substr(at + 1);
  }
  return text + " ";
}

int HotKeyCode(std::string_view hot) {
  if (hot.empty() || hot[0] == '\0') return 64;
  const char* at = std::char_traits<char>::find(kLetters, 26, hot[0]);
  return at == nullptr ? 64 : static_cast<int>(at - kLetters) + 1 + 64;
}

std::vector<ProtocolMenuItem> ProtocolMenuItems(const ExtProtocolTable& table) {
  std::vector<ProtocolMenuItem> items = {
      {"XModem-~1~k                ", 1, 33},
      {"XModem/~C~RC               ", 2, 67},
      {"~X~Modem Checksum          ", 3, 88},
      {"~Z~Modem                   ", 4, 90},
  };
  int next_id = 5;
  for (int k = 0; k < kExtProtocolCount; ++k) {
    const std::string name = table.Names[k].str();
    if (name.empty()) continue;
    const std::string hot = table.HotChar[k].str();
    items.push_back({HotLetterText(name, hot), next_id++, HotKeyCode(hot), k});
  }
  return items;
}

void ChooseProtocol(int direction, const ProtocolContext& context) {
  ui::PopMenu menu;
  ExtProtocolTable table;
  // Without a whole table the built-in protocols are offered alone, and the
  // help row says why.
  const std::string note = ReadExtProtocols(table) ? std::string() : kNoExtProtocolsNote;
  const std::vector<ProtocolMenuItem> items = ProtocolMenuItems(table);
  for (const ProtocolMenuItem& item : items) menu.AddItem(item.text, item.id, item.key, note);
  menu.SetStyleTitle(3, direction == 1 ? " Download Protocol " : " Upload Protocol ");
  const int id = menu.Run();
  if (id <= 0) return;
  if (id <= 3) {
    RunXmodem(direction, id, context);
  } else if (id == 4) {
    RunZmodem(direction, context);
  } else {
    for (const ProtocolMenuItem& item : items) {
      if (item.id == id) RunExternal(direction, table, item.entry, context);
    }
  }
}

}  // namespace tolvan
