// Reading "extprots.sls" and the " External Protocols " editor form.
#include "transfer/ext_protocols.h"

#include <string>

#include "platform/runtime.h"
#include "ui/form.h"
#include "ui/keys.h"
#include "ui/saved_screen.h"
#include "ui/screen.h"
#include "ui/toolkit.h"

namespace tolvan {
namespace {

constexpr uint8_t kHeadingAttr = 79;
// The ten digits and the printable punctuation but the backquote.
constexpr const char* kRefusedHotChars = "0123456789!\"#$%&'()*+,-./:;<=>?@[\\]^_{|}~";

std::string HelpLine(const char* text) { return ui::PadText(text, 71); }

// Field ids of row k (1..6): 5k-4 name, 5k-3 download batch, 5k-2 upload
// batch, 5k-1 hot character, 5k both needs-names flags.
int NameId(int k) { return 5 * k - 4; }

// Up and Down move to the same column of the row above or below, wrapping.
int ArrowHook(ui::Form& form, int code) {
  const int id = form.FocusId();
  if ((code != ui::key::kDown && code != ui::key::kUp) || id < 1 || id > 30) return code;
  int next;
  if (code == ui::key::kDown) {
    next = id + 5 > 30 ? id - 25 : id + 5;
  } else {
    next = id <= 5 ? id + 25 : id - 5;
  }
  form.SetFocus(next);
  return 0;
}

struct Row {
  ui::TextField *name, *download, *upload, *hot, *download_names, *upload_names;
};

}  // namespace

bool ReadExtProtocols(ExtProtocolTable& table) {
  table = ExtProtocolTable{};
  if (!pc::rt::FileExists(kExtProtocolsFileName)) return false;
  pc::rt::RecordFile f;
  f.Assign(kExtProtocolsFileName);
  pc::rt::Check(f.Reset(kExtProtocolTableSize));
  uint32_t records = 0;
  pc::rt::Check(f.Size(records));
  if (records > 0) pc::rt::Check(f.Read(&table));
  pc::rt::Check(f.Close());
  return records > 0;
}

bool TryReadExtProtocols(ExtProtocolTable& table) {
  table = {};
  pc::dos::Handle h = 0;
  if (pc::dos::Open(kExtProtocolsFileName, pc::dos::kRead, h) != 0) return false;
  uint16_t got = 0;
  const bool whole = pc::dos::Read(h, &table, sizeof table, got) == 0 && got == sizeof table;
  pc::dos::Close(h);
  if (!whole) table = {};
  return whole;
}

void EditExtProtocols() {
  ui::SavedScreen saved;
  saved.Save();

  ui::Form form;
  form.SetWindow(1, 1, 80, 15, 1);
  form.SetTitle(" External Protocols ");
  form.SetHelpLine(5, 10, 71);
  Row rows[kExtProtocolCount];
  for (int k = 1; k <= kExtProtocolCount; ++k) {
    const int y = k + 2;
    Row& r = rows[k - 1];
    r.name = &form.AddString(5, y, 25, " " + std::to_string(k) + ":", 0, NameId(k),
                             HelpLine(" Name to appear in the Upload/Download Selection Box."));
    r.download = &form.AddPicture(35, y, "!!!!!!!!!!!!", "", 0, 5 * k - 3,
                                  HelpLine(" Name of download batch file to use.  Must reside main XXXX Dir."));
    r.upload = &form.AddPicture(52, y, "!!!!!!!!!!!!", "", 0, 5 * k - 2,
                                HelpLine(" Name of upload batch file to use.  Must reside main XXXX Dir."));
    r.hot = &form.AddPicture(69, y, "!", "", 0, 5 * k - 1,
                             HelpLine(" Enter a character from the protocol name field to use for selection."));
    r.hot->SetRefused(kRefusedHotChars);
    r.download_names = &form.AddPicture(74, y, "!", "", 0, 5 * k,
                                        HelpLine(" Does this Downoad protocol require file name(s) to be passed? (Y/N)"));
    r.upload_names = &form.AddPicture(76, y, "!", "", 0, 5 * k,
                                      HelpLine(" Does this Upload protocol require file name(s) to be passed? (Y/N)"));
    for (ui::TextField* flag : {r.download_names, r.upload_names}) {
      flag->SetAllowed("ynYN");
      flag->SetText("N");
    }
  }
  form.AddButton(20, 12, "   ~O~K   ", ui::kResultOk, ui::key::Alt('O'), HelpLine(" Save Current Screen and Exit."));
  form.AddButton(50, 12, " ~C~ancel ", ui::kResultCancel, ui::key::Alt('C'),
                 HelpLine(" Abort Current Screen and Exit."));
  form.SetKeyHook(ArrowHook);

  ExtProtocolTable table{};
  pc::rt::RecordFile file;
  file.Assign(kExtProtocolsFileName);
  uint32_t records = 0;
  if (pc::rt::FileExists(kExtProtocolsFileName)) {
    pc::rt::Check(file.Reset(kExtProtocolTableSize));
    pc::rt::Check(file.Size(records));
  } else {
    pc::rt::Check(file.Rewrite(kExtProtocolTableSize));
  }
  if (records > 0) {
    pc::rt::Check(file.Read(&table));
    for (int k = 0; k < kExtProtocolCount; ++k) {
      Row& r = rows[k];
      r.name->SetText(table.Names[k].str());
      r.download->SetText(table.DownloadBatch[k].str());
      r.upload->SetText(table.UploadBatch[k].str());
      r.hot->SetText(table.HotChar[k].str());
      if (!table.DownloadNames[k].str().empty()) r.download_names->SetText(table.DownloadNames[k].str());
      if (!table.UploadNames[k].str().empty()) r.upload_names->SetText(table.UploadNames[k].str());
    }
  } else {
    // No whole record (a new file, or one left empty or short): an empty
    // table now, so that the file is complete whatever the form ends with.
    pc::rt::Check(file.Seek(0));
    pc::rt::Check(file.Write(&table));
  }

  form.Draw();
  // "Files" stands over the D U columns; the heading's blanks before it
  // would wipe out the frame's title, so only the word is written.
  ui::ScreenWriteAt(73, 1, kHeadingAttr, "Files");
  ui::ScreenWriteAt(5, 2, kHeadingAttr, "Protocol Name                 Download Bat     Upload Bat     Char   D U ");
  if (form.Run() == ui::kResultOk) {
    for (int k = 0; k < kExtProtocolCount; ++k) {
      const Row& r = rows[k];
      table.Names[k].set(r.name->Text());
      table.DownloadBatch[k].set(r.download->Text());
      table.UploadBatch[k].set(r.upload->Text());
      table.HotChar[k].set(r.hot->Text());
      table.DownloadNames[k].set(r.download_names->Text());
      table.UploadNames[k].set(r.upload_names->Text());
    }
    pc::rt::Check(file.Seek(0));
    pc::rt::Check(file.Write(&table));
  }
  pc::rt::Check(file.Close());
  form.Remove();
  saved.Restore();
}

}  // namespace tolvan
