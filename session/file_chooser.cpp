// The file chooser dialog: Name box, Files and Directories lists, OK, Cancel
// and Help; browsing changes the current directory, and the directory that
// was current at the start is current again at the end.
#include "session/file_chooser.h"

#include <algorithm>
#include <memory>

#include "platform/dos.h"
#include "ui/form.h"
#include "ui/keys.h"
#include "ui/message_box.h"
#include "ui/screen.h"
#include "ui/string_list.h"
#include "ui/system.h"
#include "ui/toolkit.h"

namespace session {
namespace {

// The dialog window and its places, relative to the window's inside.
constexpr int kX1 = 18, kY1 = 3, kX2 = 63, kY2 = 22;
constexpr int kInsideX = kX1, kInsideY = kY1;  // column 1, row 1 of the inside is (19, 4)
// Both status lines take the smaller of this and the inside's width, 63 - 18 - 1 = 44, so they are
// written 44 columns wide.
constexpr int kStatusWidth = 45;
constexpr int kIdName = 1, kIdFiles = 2, kIdDirectories = 3, kIdOk = 4, kIdCancel = 5, kIdHelp = -1;
const char kNoFiles[] = "No Files";

// Sx and Sy turn a column and row of the inside, counted from 1, into screen coordinates: Sx(3) is
// 21 and Sy(2) is 5.
int Sx(int column) { return kInsideX + column; }
int Sy(int row) { return kInsideY + row; }

bool HasWildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// Drive 0 becomes "A". In a root directory path is empty and the result ends in a backslash, as in
// "C:\"; elsewhere it does not, as in "C:\TXT". Run allows for both when it appends a file name.
std::string CurrentDirectory() {
  const uint8_t drive = pc::dos::GetCurrentDrive();
  std::string path;
  pc::dos::GetCurrentDir(0, path);
  return std::string(1, static_cast<char>('A' + drive)) + ":\\" + path;
}

// Makes dir current; with a drive letter that drive becomes current too.
// Leaves everything as it was when any step fails.
bool ChangeDirectory(const std::string& dir) {
  const uint8_t old_drive = pc::dos::GetCurrentDrive();
  std::string rest = dir;
  if (rest.size() >= 2 && rest[1] == ':') {
    // The subtraction wraps for characters below 'A': '1' gives 49 - 65, which is 240 as a byte,
    // so the single test against 26 rejects both sides of the alphabet.
    const uint8_t drive = static_cast<uint8_t>(ui::CaseMapChar(static_cast<uint8_t>(rest[0])) - 'A');
    if (drive >= 26 || !pc::dos::DriveExists(drive)) return false;
    pc::dos::SetCurrentDrive(drive);
    // The switch is confirmed by reading the drive back, since ChDir below works on whichever
    // drive is current.
    if (pc::dos::GetCurrentDrive() != drive) return false;
    rest = rest.substr(2);
  }
  // For "D:" nothing is left here, and the drive's own current directory is used.
  if (!rest.empty() && pc::dos::ChDir(rest) != 0) {
    pc::dos::SetCurrentDrive(old_drive);
    return false;
  }
  return true;
}

struct NameParts {
  std::string dir, name_ext;
};

// The separator stays with dir: "C:\TXT\*.DOC" gives "C:\TXT\" and "*.DOC", "A:*.DOC" gives "A:"
// and "*.DOC". Without a separator dir is empty.
NameParts Split(const std::string& text) {
  const size_t cut = text.find_last_of("\\:");
  if (cut == std::string::npos) return {"", text};
  return {text.substr(0, cut + 1), text.substr(cut + 1)};
}

class Chooser;

// The Name box: leaving it applies what was typed (see Chooser::ApplyName).
class NameField : public ui::TextField {
 public:
  NameField(Chooser& chooser);
  bool Leave() override;

 private:
  Chooser& chooser_;
};

class Chooser {
 public:
  explicit Chooser(const std::string& title);
  int Run(std::string& path);
  void ApplyName();

 private:
  void FillFiles();
  void FillDirectories();
  void ShowDirectoryLine();
  void ShowFileLine(const std::string& text);
  void ChooseDirectory(size_t item);
  static void ShowHelpBox();

  ui::Form form_;
  // These three point at fields that form_ holds; the chooser does not delete them.
  NameField* name_ = nullptr;
  ui::ListField* files_ = nullptr;
  ui::ListField* dirs_ = nullptr;
  ui::DirList file_list_;
  ui::StringList dir_list_;
  // True until FillFiles has found a file. While it is true the list has no directory entry to
  // describe and no name that OK could return.
  bool no_files_ = true;
};

NameField::NameField(Chooser& chooser)
    : ui::TextField(Sx(3), Sy(2), 30, 75, "Name:", 0, kIdName, {}), chooser_(chooser) {}

bool NameField::Leave() {
  chooser_.ApplyName();
  return true;
}

Chooser::Chooser(const std::string& title) {
  form_.SetWindow(kX1, kY1, kX2, kY2, 1);
  form_.SetTitle(title);
  name_ = &form_.AddField(std::make_unique<NameField>(*this));
  name_->SetText("*.*");
  files_ = &form_.AddList(Sx(3), Sy(4), 13, 12, "Files:", 0, kIdFiles);
  dirs_ = &form_.AddList(Sx(18), Sy(4), 15, 12, "Directories:", 0, kIdDirectories);
  form_.AddButton(Sx(35), Sy(2), "   ~O~K   ", ui::kResultOk, ui::key::Alt('O'), {}, kIdOk);
  form_.AddButton(Sx(35), Sy(5), " ~C~ancel ", ui::kResultCancel, ui::key::Alt('C'), {}, kIdCancel);
  form_.AddButton(Sx(35), Sy(8), "  ~H~elp  ", ui::kResultHelp, ui::key::Alt('H'), {}, kIdHelp);
  form_.AddEndKey(ui::key::kF1, ui::kResultHelp);
  form_.SetHelpHook([](ui::Form&) { ShowHelpBox(); });

  // Items count from 1. Item 0 and the "No Files" line have no directory entry, so the status line
  // is blanked for them.
  files_->SetOnMove([this](ui::ListField&, size_t item) {
    ShowFileLine(no_files_ || item == 0 ? std::string() : ui::DirEntryText(file_list_.Entry(item)));
  });
  files_->SetOnChoose([this](ui::ListField&, size_t) {
    if (!no_files_) form_.Finish(ui::kResultOk);
  });
  dirs_->SetOnChoose([this](ui::ListField&, size_t item) { ChooseDirectory(item); });
}

void Chooser::ShowDirectoryLine() {
  ui::ScreenWriteAt(Sx(1), Sy(17), form_.window()->body_attr(),
                    ui::PadText(CurrentDirectory(), std::min(kStatusWidth, kX2 - kX1 - 1)));
}

void Chooser::ShowFileLine(const std::string& text) {
  // With 44 columns of room a 45-character entry line is cut to 42, while 44 characters or fewer
  // stay whole.
  const size_t room = static_cast<size_t>(std::min(kStatusWidth, kX2 - kX1 - 1));
  std::string shown = text;
  // A directory line is one column wider than the dialog's inside: its
  // seconds give way rather than half of them.
  if (shown.size() > room && shown.size() >= 3) shown.erase(shown.size() - 3);
  ui::ScreenWriteAt(Sx(1), Sy(18), form_.window()->body_attr(), ui::PadText(shown, static_cast<int>(room)));
}

void Chooser::FillFiles() {
  ShowFileLine("Reading files...");
  file_list_.Clear();
  // The Name box must hold a bare mask by now, which is why ApplyName strips the directory first.
  // Directories, hidden and system files are not asked for.
  file_list_.Fill(name_->Text(), pc::dos::kAttrReadOnly | pc::dos::kAttrArchive);
  ShowFileLine("Sorting files...");
  file_list_.Sort();
  // Counted before the "No Files" line goes in, because afterwards the count would be 1.
  no_files_ = file_list_.Count() == 0;
  if (no_files_) file_list_.Add(kNoFiles);
  file_list_.SetCurrent(1);
  files_->SetList(&file_list_);
}

void Chooser::FillDirectories() {
  ShowFileLine("Reading files...");
  dir_list_.Clear();
  ui::DirList found;
  // The directory attribute adds directories to the ordinary files found, so the loop below still
  // has to pick them out. It drops "." but keeps "..", the way up.
  found.Fill("*.*", pc::dos::kAttrDirectory | pc::dos::kAttrReadOnly | pc::dos::kAttrArchive |
                        pc::dos::kAttrHidden | pc::dos::kAttrSystem);
  found.Sort();
  for (size_t i = 1; i <= found.Count(); ++i) {
    const pc::dos::FindData& e = found.Entry(i);
    if ((e.attr & pc::dos::kAttrDirectory) && e.name != ".") dir_list_.Add("[" + e.name + "]");
  }
  const uint8_t current = pc::dos::GetCurrentDrive();
  const int floppies = ui::StartupSystemInfo().floppy_drives;
  // Floppies are listed from the drive count alone, without asking DiskFree, which would have to
  // read a disk in the drive.
  if (floppies >= 1 && current != 0) dir_list_.Add("[ -A- ]");
  if (floppies >= 2 && current != 1) dir_list_.Add("[ -B- ]");
  // DiskFree counts drives from 1 and GetCurrentDrive from 0, hence the drive - 1: drive 3 is
  // compared as 2 and shown as C. The current drive is left out.
  for (uint8_t drive = 3; drive <= 26; ++drive) {
    uint16_t spc, free, bps, total;
    if (drive - 1 == current || pc::dos::DiskFree(drive, spc, free, bps, total) != 0) continue;
    dir_list_.Add(std::string("[ -") + static_cast<char>('A' + drive - 1) + "- ]");
  }
  dir_list_.SetCurrent(1);
  dirs_->SetList(&dir_list_);
}

void Chooser::ChooseDirectory(size_t item) {
  const std::string& text = dir_list_.Text(item);
  bool changed = false;
  // A drive reads "[ -D- ]", with its letter at index 3. Length alone would not do, as "[GAMES]"
  // is 7 long too.
  if (text.size() == 7 && text.compare(0, 3, "[ -") == 0) {
    changed = ChangeDirectory(std::string(1, text[3]) + ":");
  } else if (text.size() > 2 && text.front() == '[' && text.back() == ']') {
    changed = ChangeDirectory(text.substr(1, text.size() - 2));
  }
  // When the change failed both lists still match the current directory and are left alone.
  if (!changed) return;
  ShowDirectoryLine();
  FillDirectories();
  FillFiles();
}

// What leaving the Name box does: a plain name finishes the dialog; a mask,
// possibly behind a directory, changes there and lists what matches.
void Chooser::ApplyName() {
  std::string text = name_->Text();
  if (text.empty()) {
    name_->SetText("*.*");
    FillFiles();
    return;
  }
  NameParts parts = Split(text);
  // The text stays as typed, directory included, for Run to return. A subdirectory typed without a
  // trailing backslash, such as "TXT", counts as a file name here; "TXT\" has an empty name part
  // and goes on below.
  if (!parts.name_ext.empty() && !HasWildcard(parts.name_ext)) {
    form_.Finish(ui::kResultOk);
    return;
  }
  if (!parts.dir.empty()) {
    std::string dir = parts.dir;
    // A root keeps its backslash: cut down to "" or "C:" it would no longer name a directory to
    // ChangeDirectory. "C:\TXT\" does become "C:\TXT".
    const bool root = dir == "\\" || (dir.size() == 3 && dir[1] == ':' && dir[2] == '\\');
    if (!root && dir.size() > 1 && dir.back() == '\\') dir.pop_back();
    if (ChangeDirectory(dir)) {
      ShowDirectoryLine();
      FillDirectories();
    }
  }
  // The directory must leave the box once applied. If "SUB\*.TXT" stayed, leaving the box again
  // would look for SUB inside SUB.
  name_->SetText(parts.name_ext.empty() ? "*.*" : parts.name_ext);
  FillFiles();
}

void Chooser::ShowHelpBox() {
  ui::MessageBox box(1, "File Load Help");
  for (const char* line : {"Enter a filename (or file mask) in the Name ",
                           "box, or TAB to the file list and select a",
                           "file from the list by pressing Enter or ",
                           "double clicking the mouse.", "",
                           "To change directories, TAB to the Directories",
                           "list and select one.", ""})
    box.AddLine(line);
  box.Show();
}

int Chooser::Run(std::string& path) {
  const ui::KeyState keys = ui::KeySaveState();
  const ui::ScreenArea window = ui::ScreenWindow();
  // The form and status lines use whole-screen coordinates, so a window set by the caller must not
  // be in force; it is put back at the end.
  ui::ScreenResetWindow();
  ui::KeyClearPressedHook();
  ui::KeySetMouseInput(true);
  const std::string start = CurrentDirectory();

  // The form is drawn first because the status lines take their colour from its window.
  form_.Draw();
  ShowDirectoryLine();
  FillDirectories();
  FillFiles();
  if (!no_files_) files_->SetCurrent(1);

  int result;
  // OK is accepted with a plain name or with a file in the list. A mask that matches nothing has
  // no file to return, so the form runs again.
  for (;;) {
    result = form_.Run();
    if (result != ui::kResultOk) break;
    const std::string text = name_->Text();
    if (!text.empty() && !HasWildcard(text)) break;
    if (!no_files_) break;
  }

  form_.Remove();
  // Read before the starting directory comes back, since the highlighted file lies in the
  // directory browsed to.
  const std::string end = CurrentDirectory();
  ChangeDirectory(start);
  ui::KeyRestoreState(keys);
  ui::ScreenSetWindow(window.x1, window.y1, window.x2, window.y2);

  if (result != ui::kResultOk) return ui::kResultCancel;
  const std::string text = name_->Text();
  if (!text.empty() && !HasWildcard(text)) {
    path = text;
  } else {
    path = end;
    // "C:\TXT" needs the backslash added, the root "C:\" already has it.
    if (path.empty() || path.back() != '\\') path += '\\';
    path += file_list_.Text(files_->Current());
  }
  return ui::kResultOk;
}

}  // namespace

FileChooser::FileChooser() = default;

void FileChooser::SetTitle(std::string_view title) { title_ = title; }

int FileChooser::Run() {
  // Cleared first, so that a cancelled run leaves path() empty rather than holding an earlier
  // choice.
  path_.clear();
  Chooser chooser(title_);
  return chooser.Run(path_);
}

}  // namespace session
