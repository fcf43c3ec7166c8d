// The transfers' folders (see folders.h).
#include "transfer/folders.h"

#include "platform/dos.h"
#include "platform/runtime.h"
#include "ui/system.h"

namespace tolvan {

// Wraps the DOS drive and directory calls so that a caller can keep CurrentDirectory's result,
// work elsewhere and return by passing it to ChangeDirectory, drive included.
std::string CurrentDirectory() {
  std::string path;
  pc::rt::Check(pc::dos::GetCurrentDir(0, path));
  return std::string(1, static_cast<char>('A' + pc::dos::GetCurrentDrive())) + ":\\" + path;
}

void ChangeDirectory(const std::string& dir) {
  std::string rest = dir;
  if (rest.size() >= 2 && rest[1] == ':') {
    // The cast wraps characters below 'A' to large values ('1' becomes 240), so the single test
    // against 26 rejects both sides.
    const auto drive = static_cast<uint8_t>(ui::CaseMapChar(static_cast<uint8_t>(rest[0])) - 'A');
    if (drive >= 26 || !pc::dos::DriveExists(drive)) pc::rt::RunError(pc::dos::kErrInvalidDrive);
    pc::dos::SetCurrentDrive(drive);
    rest = rest.substr(2);
  }
  // A bare "C:" changes only the drive.
  if (!rest.empty()) pc::rt::Check(pc::dos::ChDir(rest));
}

void MakeDownloadFolder(std::string_view directory) {
  std::string dir(directory);
  // "C:\TOLVAN\" loses its last backslash, while "C:\" keeps it and is then recognized as a root.
  if (dir.size() > 1 && dir.back() == '\\' && dir[dir.size() - 2] != ':') dir.pop_back();
  if (dir.empty() || dir.back() == '\\' || dir.back() == ':') return;  // a root
  uint8_t attr = 0;
  if (pc::dos::GetAttributes(dir, attr) == 0) return;
  pc::dos::MkDir(dir);
}

}  // namespace tolvan
