// DOS paths to host paths: drive letters, "." and "..", case-insensitive
// matching against host names through the names DOS shows for them, and the
// rule that no path leaves its drive's folder (symlinks included).
#include <dirent.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include "platform/codepage.h"
#include "platform/dos_state.h"

namespace pc::dos::detail {
namespace fs = std::filesystem;
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Trailing dots and blanks mean nothing to DOS ("SETUP." is "SETUP").
std::string DropTrailing(std::string_view name) {
  // These two are folder references and must survive the trimming, which would otherwise empty
  // them. A name such as "..." does become empty, and ValidName then refuses it.
  if (name == "." || name == "..") return std::string(name);
  size_t end = name.size();
  while (end > 0 && (name[end - 1] == '.' || name[end - 1] == ' ')) --end;
  return std::string(name.substr(0, end));
}

// Separators need no test here, since Resolve has already split the path at them.
bool ValidName(std::string_view name, bool allow_wildcards) {
  if (name.empty()) return false;
  for (char c : name) {
    const auto ch = static_cast<uint8_t>(c);
    if (ch < 0x20 || ch == 0x7F || c == ':') return false;
    if (!allow_wildcards && (c == '*' || c == '?')) return false;
  }
  return true;
}

// Case, a final colon and everything from the first dot on are ignored, so "con.txt" is still the
// console. Printer numbers count from zero: "LPT2" gives '2' - '1' = 1. When the result is false,
// device and lpt are left as they were.
bool DeviceName(std::string_view leaf, Device& device, int& lpt) {
  std::string base = cp437::Upper(leaf);
  if (!base.empty() && base.back() == ':') base.pop_back();
  base = base.substr(0, base.find('.'));
  if (base == "CON") {
    device = Device::kCon;
  } else if (base == "NUL") {
    device = Device::kNul;
  } else if (base == "AUX") {
    device = Device::kAux;
  } else if (base == "PRN" || base == "LPT1") {
    device = Device::kPrinter;
    lpt = 0;
  } else if (base == "LPT2" || base == "LPT3") {
    device = Device::kPrinter;
    lpt = base[3] - '1';
  } else {
    return false;
  }
  return true;
}

// The host entry of folder dir that DOS name (upper case, trimmed) names.
bool FindEntry(const fs::path& dir, const std::string& name, std::string& host_name) {
  struct stat st;
  const std::string exact = cp437::ToUtf8Name(name);
  // The spelling as given is tried first, which saves reading the folder and lets an exact name
  // win over others that differ only in case. lstat also finds a dangling symlink, which Resolve
  // must see to refuse it.
  if (lstat((dir / exact).c_str(), &st) == 0 && ShownName(exact) == cp437::Upper(name)) {
    host_name = exact;
    return true;
  }
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return false;
  const std::string wanted = cp437::Upper(name);
  bool found = false;
  while (dirent* e = readdir(d)) {
    const std::string_view n = e->d_name;
    if (n == "." || n == "..") continue;
    // Several host names can show as the same DOS name. The lowest one wins, so the choice does
    // not depend on readdir order: of "Readme" and "readme" it is "Readme".
    if (ShownName(n) == wanted && (!found || n < host_name)) {
      host_name = std::string(n);
      found = true;
    }
  }
  closedir(d);
  return found;
}

bool IsDirectory(const fs::path& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// An empty result means the path could not be resolved; InsideDrive takes that as outside.
std::string RealPath(const fs::path& p) {
  char buffer[PATH_MAX];
  if (realpath(p.c_str(), buffer) == nullptr) return {};
  return buffer;
}

}  // namespace

// Characters that DOS paths give a meaning to become "_", so a shown name cannot be misread as a
// path or a mask: "a:b." shows as "A_B". Distinct host names may therefore share one shown name.
std::string ShownName(std::string_view host_name) {
  bool ok = true;
  std::string shown = cp437::FromUtf8(host_name, ok, '_');
  for (char& c : shown) {
    const auto ch = static_cast<uint8_t>(c);
    if (ch < 0x20 || ch == 0x7F || c == '\\' || c == '/' || c == ':' || c == '*' || c == '?') c = '_';
  }
  shown = DropTrailing(cp437::Upper(shown));
  // A name must never come out empty or look like a folder reference. This is also why FindFirst
  // sets "." and ".." itself instead of calling this.
  return shown.empty() || shown == "." || shown == ".." ? "_" : shown;
}

bool HasWildcards(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

namespace {
bool PartMatches(std::string_view pattern, std::string_view part) {
  size_t j = 0;
  for (char p : pattern) {
    if (p == '*') return true;
    if (p == '?') {
      if (j < part.size()) ++j;
      continue;
    }
    if (j >= part.size() || part[j] != p) return false;
    ++j;
  }
  return j == part.size();
}

// The last dot divides: "A.TAR.GZ" gives "A.TAR" and "GZ".
void SplitName(std::string_view name, std::string_view& base, std::string_view& ext) {
  const size_t dot = name.rfind('.');
  if (name == "." || name == ".." || dot == std::string_view::npos) {
    base = name;
    ext = {};
  } else {
    base = name.substr(0, dot);
    ext = name.substr(dot + 1);
  }
}
}  // namespace

// A mask without a dot has an empty extension part, which only an empty extension matches. So "*"
// finds "README" but not "README.TXT", while "*.*" finds both.
bool MaskMatches(std::string_view mask, std::string_view name) {
  std::string_view mask_base, mask_ext, base, ext;
  const size_t dot = mask.rfind('.');
  if (dot == std::string_view::npos) {
    mask_base = mask;
  } else {
    mask_base = mask.substr(0, dot);
    mask_ext = mask.substr(dot + 1);
  }
  SplitName(name, base, ext);
  return PartMatches(mask_base, base) && PartMatches(mask_ext, ext);
}

bool InsideDrive(const Drive& drive, const fs::path& p) {
  const std::string real = RealPath(p);
  if (real.empty() || drive.real_root.empty()) return false;
  if (real == drive.real_root) return true;
  const std::string& root = drive.real_root;
  // A common prefix is not enough: with root "/srv/c", the path "/srv/cd" must fail, and its
  // character at index 6 is "d", not "/". The root "/" already ends in the separator, so that test
  // is waived for it.
  const bool root_is_slash = root == "/";
  return real.size() > root.size() && real.compare(0, root.size(), root) == 0 &&
         (root_is_slash || real[root.size()] == '/');
}

fs::path Path::HostDir() const {
  fs::path p = S().drives[drive].root;
  for (const auto& d : dirs) p /= d;
  return p;
}

fs::path Path::Host() const { return leaf.empty() ? HostDir() : HostDir() / leaf_host; }

std::vector<std::string> Path::Components() const {
  std::vector<std::string> all = dirs;
  if (!leaf.empty()) all.push_back(leaf_host);
  return all;
}

// A leaf that does not exist is no error: the result is 0 with leaf_exists false, so callers can
// create it. On an error, out may be partly filled and must not be used.
uint16_t Resolve(std::string_view dos_path, Leaf leaf, uint16_t bad_leaf, Path& out) {
  out = Path{};
  State& s = S();
  std::string_view rest = dos_path;
  out.drive = s.current;
  if (rest.size() >= 2 && rest[1] == ':') {
    const auto letter = cp437::Upper(static_cast<uint8_t>(rest[0]));
    if (letter < 'A' || letter > 'Z') return kErrPathNotFound;
    out.drive = letter - 'A';
    rest.remove_prefix(2);
  }
  const Drive& drive = s.drives[out.drive];
  if (drive.root.empty()) return kErrPathNotFound;
  if (!rest.empty() && IsSeparator(rest[0])) {
    rest.remove_prefix(1);
  } else {
    // Without a leading separator the path starts at the current directory of the drive named, so
    // "D:X" depends on D's cwd and not on the current drive's.
    out.dirs = drive.cwd;
  }

  std::vector<std::string_view> parts;
  size_t start = 0;
  // The loop runs one step past the end to store the final part. "A\B\" yields "A", "B" and an
  // empty part, and the empty last part means the folder itself.
  for (size_t i = 0; i <= rest.size(); ++i) {
    if (i == rest.size() || IsSeparator(rest[i])) {
      parts.push_back(rest.substr(start, i - start));
      start = i + 1;
    }
  }
  // Folders: every part but the last.
  for (size_t k = 0; k + 1 < parts.size(); ++k) {
    const std::string_view part = parts[k];
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (out.dirs.empty()) return kErrPathNotFound;
      out.dirs.pop_back();
      continue;
    }
    const std::string name = DropTrailing(part);
    if (!ValidName(name, false)) return kErrPathNotFound;
    std::string host;
    // Host names are collected one by one, because each lookup needs the real host folder reached
    // so far.
    if (!FindEntry(out.HostDir(), name, host) || !IsDirectory(out.HostDir() / host)) {
      return kErrPathNotFound;
    }
    out.dirs.push_back(host);
  }
  const fs::path dir = out.HostDir();
  // The real path of the whole chain is compared, so a symlink at any level of it is covered by
  // this one test.
  if (!IsDirectory(dir) || !InsideDrive(drive, dir)) return kErrPathNotFound;

  // The last part.
  const std::string_view last = parts.empty() ? std::string_view{} : parts.back();
  if (last.empty() || last == ".") return 0;
  if (last == "..") {
    if (out.dirs.empty()) return kErrPathNotFound;
    out.dirs.pop_back();
    return 0;
  }
  out.leaf = DropTrailing(last);
  // Masks return before the device test and the lookup; the upper case is what MaskMatches
  // expects.
  if (leaf == Leaf::kMask) {
    out.leaf = cp437::Upper(out.leaf);
    return ValidName(out.leaf, true) ? 0 : kErrPathNotFound;
  }
  // This has to come before ValidName, which refuses the colon. It also means a host file called
  // "nul" cannot be reached by that name.
  if (DeviceName(out.leaf, out.device, out.lpt)) return 0;  // also "LPT1:"
  if (!ValidName(out.leaf, false)) return bad_leaf;
  // This is the name a new file would get; FindEntry replaces it only when an entry matches.
  out.leaf_host = cp437::ToUtf8Name(out.leaf);
  if (FindEntry(dir, out.leaf, out.leaf_host)) {
    struct stat st;
    const fs::path host = dir / out.leaf_host;
    // A symlink must lead somewhere inside the drive; a dangling one could
    // only be followed out of it.
    if (lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
        (stat(host.c_str(), &st) != 0 || !InsideDrive(drive, host))) {
      return kErrAccessDenied;
    }
    out.leaf_exists = true;
  }
  return 0;
}

// ENOENT alone is left to the caller, who knows whether a file or a folder was missing.
uint16_t FromErrno(int err, uint16_t not_found) {
  switch (err) {
    case 0: return 0;
    case ENOENT: return not_found;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kErrPathNotFound;
    case EMFILE:
    case ENFILE: return kErrTooManyFiles;
    case EBADF: return kErrInvalidHandle;
    case EEXIST: return kErrFileExists;
    case EXDEV: return kErrNotSameDevice;
    case ENOMEM: return kErrNoMemory;
    default: return kErrAccessDenied;  // EACCES, EPERM, EROFS, EISDIR, ENOSPC, ENOTEMPTY, EBUSY ...
  }
}

}  // namespace pc::dos::detail
