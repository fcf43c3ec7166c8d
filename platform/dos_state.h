// State shared by the DOS service files (dos_*.cpp): the drive map with each
// drive's current directory, the handle table and printers, the program
// table; and the path resolver every path-taking service goes through.
#pragma once
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos.h"
#include "platform/machine.h"

namespace pc::dos::detail {

enum class Device { kFile, kCon, kNul, kAux, kPrinter };

struct Drive {
  std::filesystem::path root;      // absolute host folder ("" = no drive)
  std::string real_root;           // the same with every symlink resolved
  std::vector<std::string> cwd;    // host names of the current directory below root
};

struct OpenFile {
  bool used = false;
  Device device = Device::kFile;
  int fd = -1;          // host file (kFile)
  uint8_t mode = kRead;
  int lpt = 0;          // 0..2 for kPrinter
  bool job = false;     // a printer opened by name (not the preopened PRN)
};

// A file of the package's own (see IsOwnFile): a host path, or a DOS path
// resolved when it is tested.
struct OwnFile {
  std::filesystem::path host;
  std::string dos;
};

struct State {
  Drive drives[26];
  int current = 2;
  OpenFile handles[kMaxHandles];
  std::vector<std::pair<std::string, std::filesystem::path>> programs;
  std::filesystem::path program_dir;
  std::vector<OwnFile> own_files;
  std::vector<ChildStartProc> child_start;
  std::vector<std::filesystem::path> shipped_dirs;
  int exit_code = 0;
  bool suspended = false;  // a child program has the terminal
};
State& S();

// ---- Paths ----
// How the last component of a path is taken.
enum class Leaf {
  kName,  // a file or folder name: validated, matched, devices recognised
  kMask,  // a FindFirst mask: wildcards allowed, not matched
};

struct Path {
  int drive = 0;                   // 0 = A
  std::vector<std::string> dirs;   // host names of the folders below the root
  std::string leaf;                // last component as given (CP437, trailing dots/blanks dropped); "" = the folder dirs itself
  std::string leaf_host;           // host name: the matching entry, or leaf in UTF-8
  bool leaf_exists = false;
  Device device = Device::kFile;
  int lpt = 0;

  std::filesystem::path HostDir() const;
  std::filesystem::path Host() const;  // HostDir() / leaf_host (HostDir() when leaf is empty)
  std::vector<std::string> Components() const;  // dirs plus leaf_host
};

// Resolves a DOS path. Folders must exist (else 3), no ".." may climb above
// the root (3), and the folder reached and an existing leaf must lie inside
// the drive's folder once symlinks are resolved (3 / 5). An invalid leaf
// name gives bad_leaf.
uint16_t Resolve(std::string_view dos_path, Leaf leaf, uint16_t bad_leaf, Path& out);

// The name DOS shows for a host entry (see dos.h).
std::string ShownName(std::string_view host_name);
// True when the name contains "*" or "?".
bool HasWildcards(std::string_view name);
// DOS mask match of a shown name (upper case) against an upper-case mask.
bool MaskMatches(std::string_view mask, std::string_view name);
// Whether host path p (resolved) lies inside the drive's folder.
bool InsideDrive(const Drive& drive, const std::filesystem::path& p);

// ---- Errors and times ----
uint16_t FromErrno(int err, uint16_t not_found = kErrFileNotFound);
void PackTime(time_t t, uint16_t& date, uint16_t& time);
time_t UnpackTime(uint16_t date, uint16_t time);

// ---- Console and printers (dos_files.cpp) ----
bool ScreenShown();
void ConsoleWrite(std::string_view cp437);
void CloseAllHandles();

}  // namespace pc::dos::detail
