// DOS drives and folders: start-up from the drive map and the host's
// current folder, current drive and directory, make/remove/change folder,
// disk free space, and the DOS <-> host path conversions.
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "platform/codepage.h"
#include "platform/cpu.h"
#include "platform/dos_state.h"
#include "platform/machine.h"

namespace pc::dos {
namespace fs = std::filesystem;
using namespace detail;

namespace detail {
// Keeps the drive map and current directories in one shared State and answers the folder, disk,
// path and clock calls from it. StartDos fills the state at each machine reset and must run before
// the other calls find any drive. Calls that take a path send it through Resolve, then act on the
// host path it yields. Each drive holds its folder twice: root for host calls, and real_root, with
// links resolved, for finding which drive holds a host path. State is built on first use, so code
// running during static initialisation can reach it.
State& S() {
  static State state;
  return state;
}
}  // namespace detail

namespace {
void StartDosForMachine() { StartDos(Config()); }
// The comma expression runs the registration while statics are initialised; the bool exists only
// to give it a place.
const bool g_hooked = (AtMachineReset(StartDosForMachine), true);
}  // namespace

namespace {

// An empty result means the path could not be resolved, for instance because it does not exist.
// Callers test for that instead of an error code.
std::string Real(const fs::path& p) {
  char buffer[PATH_MAX];
  return realpath(p.c_str(), buffer) != nullptr ? std::string(buffer) : std::string();
}

// Host names of the components of real path p below drive root real_root.
std::vector<std::string> Below(const std::string& real_root, const std::string& p) {
  // p must lie in real_root, as DriveHolding establishes. With root "/srv/c" and p "/srv/c/a/b"
  // the rest starts at 7 and gives "a" and "b"; the root itself gives an empty list.
  std::vector<std::string> parts;
  if (p.size() <= real_root.size()) return parts;
  // The root "/" already ends in the separator, so only one character is skipped there.
  std::string rest = p.substr(real_root == "/" ? 1 : real_root.size() + 1);
  size_t start = 0;
  while (start <= rest.size()) {
    size_t slash = rest.find('/', start);
    if (slash == std::string::npos) slash = rest.size();
    if (slash > start) parts.push_back(rest.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

// The drive holding real path p: the longest folder, lowest letter on a tie.
int DriveHolding(const std::string& p) {
  int best = -1;
  for (int d = 0; d < 26; ++d) {
    const Drive& drive = S().drives[d];
    if (drive.real_root.empty()) continue;
    const std::string& root = drive.real_root;
    // The character after the prefix must be a slash, or a drive on "/srv/c" would also claim
    // "/srv/cd".
    const bool inside = p == root || (p.size() > root.size() && p.compare(0, root.size(), root) == 0 &&
                                      (root == "/" || p[root.size()] == '/'));
    // The strict comparison leaves the earlier letter in place when two drives share a folder.
    if (inside && (best < 0 || root.size() > S().drives[best].real_root.size())) best = d;
  }
  return best;
}

// cwd holds host names, not the shown ones, so they can be joined to the root directly.
fs::path HostCwd(int d) {
  fs::path p = S().drives[d].root;
  for (const auto& c : S().drives[d].cwd) p /= c;
  return p;
}

std::string JoinShown(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& part : parts) {
    if (!out.empty()) out += '\\';
    out += ShownName(part);
  }
  return out;
}

// The result can lie outside 0..25 (drive 200 gives 199), so callers check the range before they
// index the drives.
int DriveIndex(uint8_t drive) { return drive == 0 ? S().current : drive - 1; }

}  // namespace

void StartDos(const MachineConfig& config) {
  // Handles must be closed before the state is overwritten, since the table that lists them is
  // replaced along with it.
  StopDos();
  State& s = S();
  s = State{};
  for (int d = 0; d < 26; ++d) {
    if (config.drives[d].empty()) continue;
    std::error_code ec;
    const fs::path root = fs::absolute(config.drives[d], ec);
    // A skipped drive keeps an empty root, which is how the rest of the code recognises an absent
    // drive.
    if (ec) continue;
    s.drives[d].root = root.lexically_normal();
    s.drives[d].real_root = Real(root);
    // A folder that cannot be resolved now still gets its drive, with the unresolved path standing
    // in.
    if (s.drives[d].real_root.empty()) s.drives[d].real_root = s.drives[d].root.string();
    // DriveHolding expects the slash right after the root's length, so a trailing one would make
    // it miss everything below. "/" alone is kept.
    if (s.drives[d].real_root.size() > 1 && s.drives[d].real_root.back() == '/') {
      s.drives[d].real_root.pop_back();
    }
  }
  s.programs = config.programs;
  for (auto& entry : s.programs) entry.first = cp437::Upper(entry.first);
  s.program_dir = config.program_dir;
  for (const fs::path& own : config.own_files) s.own_files.push_back({own, {}});
  s.shipped_dirs = config.shipped_dirs;

  // The host's current folder is the DOS current directory.
  const std::string cwd = Real(".");
  int d = cwd.empty() ? -1 : DriveHolding(cwd);
  if (d < 0 && !cwd.empty()) {
    // Index 3 is D. The new drive's root equals the current folder, so Below gives an empty list
    // and the drive starts at its root.
    for (int k = 3; k < 26 && d < 0; ++k) {
      if (s.drives[k].root.empty()) d = k;
    }
    if (d >= 0) {
      s.drives[d].root = cwd;
      s.drives[d].real_root = cwd;
    }
  }
  if (d >= 0) {
    s.current = d;
    s.drives[d].cwd = Below(s.drives[d].real_root, cwd);
  } else {
    // Reached when the current folder cannot be resolved or no letter was free: the first present
    // drive from C upward becomes current.
    for (int k = 2; k < 26; ++k) {
      if (!s.drives[k].root.empty()) {
        s.current = k;
        break;
      }
    }
  }

  OpenFile* h = s.handles;
  h[0] = {true, Device::kCon, -1, kRead};
  h[1] = {true, Device::kCon, -1, kWrite};
  h[2] = {true, Device::kCon, -1, kWrite};
  h[3] = {true, Device::kAux, -1, kReadWrite};
  h[4] = {true, Device::kPrinter, -1, kWrite, 0};
}

void StopDos() { CloseAllHandles(); }

uint16_t MkDir(std::string_view path) {
  InterruptWindow();
  Path p;
  if (uint16_t err = Resolve(path, Leaf::kName, kErrPathNotFound, p)) return err;
  // An empty leaf means the path names a drive's root, which cannot be created.
  if (p.leaf.empty() || p.device != Device::kFile) return kErrAccessDenied;
  if (p.leaf_exists) return kErrFileExists;
  if (mkdir(p.Host().c_str(), 0777) != 0) return FromErrno(errno, kErrPathNotFound);
  return 0;
}

// A folder whose last component is a link out of the drive is not there.
uint16_t ResolveFolder(std::string_view path, Path& p) {
  const uint16_t err = Resolve(path, Leaf::kName, kErrPathNotFound, p);
  return err == kErrAccessDenied ? kErrPathNotFound : err;
}

uint16_t RmDir(std::string_view path) {
  InterruptWindow();
  Path p;
  if (uint16_t err = ResolveFolder(path, p)) return err;
  if (p.device != Device::kFile) return kErrPathNotFound;
  if (!p.leaf.empty() && !p.leaf_exists) return kErrPathNotFound;
  const std::vector<std::string> target = p.Components();
  // This comes before the root test, so removing a root gives 16 while that drive's current
  // directory is the root, and 5 otherwise. A drive's directory counts even when the drive is not
  // the current one.
  for (int d = 0; d < 26; ++d) {
    const Drive& drive = S().drives[d];
    if (d == p.drive && drive.cwd == target) return kErrCurrentDir;
  }
  if (target.empty()) return kErrAccessDenied;  // a root
  struct stat st;
  // lstat does not follow links, so a link to a folder gives 3 and is left alone.
  if (lstat(p.Host().c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kErrPathNotFound;
  if (rmdir(p.Host().c_str()) != 0) return FromErrno(errno, kErrPathNotFound);
  return 0;
}

uint16_t ChDir(std::string_view path) {
  InterruptWindow();
  Path p;
  if (uint16_t err = ResolveFolder(path, p)) return err;
  if (p.device != Device::kFile || (!p.leaf.empty() && !p.leaf_exists)) return kErrPathNotFound;
  struct stat st;
  if (stat(p.Host().c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kErrPathNotFound;
  // The host has one current folder, so it moves only for the current drive; another drive's
  // directory is just remembered until SetCurrentDrive. A failed chdir returns before cwd changes,
  // which keeps the two in step.
  if (p.drive == S().current && chdir(p.Host().c_str()) != 0) return FromErrno(errno, kErrPathNotFound);
  S().drives[p.drive].cwd = p.Components();
  return 0;
}

uint16_t GetCurrentDir(uint8_t drive, std::string& path) {
  InterruptWindow();
  const int d = DriveIndex(drive);
  if (d < 0 || d >= 26 || S().drives[d].root.empty()) return kErrInvalidDrive;
  path = JoinShown(S().drives[d].cwd);
  return 0;
}

uint8_t GetCurrentDrive() {
  InterruptWindow();
  return static_cast<uint8_t>(S().current);
}

uint8_t SetCurrentDrive(uint8_t drive) {
  InterruptWindow();
  // An absent or out-of-range drive changes nothing, and the return value is the same; callers
  // must ask GetCurrentDrive to learn whether the switch happened.
  if (drive < 26 && !S().drives[drive].root.empty()) {
    S().current = drive;
    // If the remembered directory can no longer be entered, the drive falls back to its root and
    // cwd is cleared to match.
    if (chdir(HostCwd(drive).c_str()) != 0) {
      S().drives[drive].cwd.clear();
      if (chdir(S().drives[drive].root.c_str()) != 0) {
        // The drive's folder is gone; DOS keeps the drive current all the same.
      }
    }
  }
  return 26;
}

bool DriveExists(uint8_t drive) { return drive < 26 && !S().drives[drive].root.empty(); }

uint16_t DiskFree(uint8_t drive, uint16_t& sectors_per_cluster, uint16_t& free_clusters,
                  uint16_t& bytes_per_sector, uint16_t& total_clusters) {
  InterruptWindow();
  const int d = DriveIndex(drive);
  if (d < 0 || d >= 26 || S().drives[d].root.empty()) return kErrInvalidDrive;
  struct statvfs vfs;
  if (statvfs(S().drives[d].root.c_str(), &vfs) != 0) return kErrInvalidDrive;
  constexpr uint64_t kSector = 512, kMaxClusters = 65535;
  const uint64_t total = static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize / kSector;
  // f_bavail counts the blocks open to ordinary users, leaving out those reserved for the
  // superuser.
  const uint64_t avail = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize / kSector;
  // The smallest cluster (up to 32 KB, as FAT16 has) that keeps the counts
  // in 16 bits; bigger disks show their first 2 GB, as DOS shows them.
  uint64_t spc = 1;
  while (spc < 64 && total / spc > kMaxClusters) spc *= 2;
  sectors_per_cluster = static_cast<uint16_t>(spc);
  bytes_per_sector = kSector;
  total_clusters = static_cast<uint16_t>(std::min(total / spc, kMaxClusters));
  // Capping at total_clusters keeps free space from exceeding the size reported for a bigger disk.
  free_clusters = static_cast<uint16_t>(std::min<uint64_t>(avail / spc, total_clusters));
  return 0;
}

uint16_t FullPath(std::string_view path, std::string& full) {
  InterruptWindow();
  Path p;
  if (uint16_t err = Resolve(path, Leaf::kMask, kErrPathNotFound, p)) return err;
  full = std::string(1, static_cast<char>('A' + p.drive)) + ":\\" + JoinShown(p.dirs);
  if (!p.leaf.empty()) {
    // The drive prefix already ends in a backslash, so another is needed only after a folder.
    if (!p.dirs.empty()) full += '\\';
    // A mask is shown as given, an existing name as DOS shows it.
    Path named;
    // The path is resolved a second time as a plain name because only that lookup yields the host
    // entry. If it fails, the leaf from the first pass is used and the call still succeeds.
    if (!HasWildcards(p.leaf) && Resolve(path, Leaf::kName, kErrPathNotFound, named) == 0 &&
        named.leaf_exists) {
      full += ShownName(named.leaf_host);
    } else {
      full += p.leaf;
    }
  }
  return 0;
}

uint16_t HostPath(std::string_view path, fs::path& host) {
  InterruptWindow();
  Path p;
  if (uint16_t err = Resolve(path, Leaf::kName, kErrFileNotFound, p)) return err;
  // A device name has no host file to hand out.
  if (p.device != Device::kFile) return kErrAccessDenied;
  host = p.Host();
  return 0;
}

std::string ShippedFile(std::string_view name) {
  const std::string given(name);
  Path here;
  if (Resolve(name, Leaf::kName, kErrFileNotFound, here) == 0 && here.device == Device::kFile &&
      here.leaf_exists) {
    return given;
  }
  const std::string wanted = cp437::Upper(given);
  for (const fs::path& dir : S().shipped_dirs) {
    std::error_code ec;
    // With ec given, a folder that cannot be opened yields an empty loop, and the search goes on
    // with the next one.
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
      if (cp437::Upper(entry.path().filename().string()) != wanted || !entry.is_regular_file(ec)) continue;
      const std::string dos = DosPathOf(entry.path());
      // A match that lies on no drive has no DOS path, so the search continues past it.
      if (!dos.empty()) return dos;
    }
  }
  return given;
}

// Links are resolved first, so the result names the target's place rather than the link's. A path
// that does not exist gives an empty string.
std::string DosPathOf(const fs::path& host) {
  const std::string real = Real(host);
  if (real.empty()) return {};
  const int d = DriveHolding(real);
  if (d < 0) return {};
  return std::string(1, static_cast<char>('A' + d)) + ":\\" +
         JoinShown(Below(S().drives[d].real_root, real));
}

// ---- Date and time ----

namespace detail {
// The seven year bits reach from 1980 to 2107; times outside are clamped to the first or last
// value that fits. 15 March 2024, 13:45:30 packs to date 44<<9 | 3<<5 | 15 = 22639 and time 13<<11
// | 45<<5 | 15 = 28079. Odd seconds are rounded down.
void PackTime(time_t t, uint16_t& date, uint16_t& time) {
  struct tm tm;
  localtime_r(&t, &tm);
  if (tm.tm_year < 80) {
    date = (1 << 5) | 1;
    time = 0;
    return;
  }
  if (tm.tm_year > 207) {
    date = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
    time = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
    return;
  }
  date = static_cast<uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  time = static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

time_t UnpackTime(uint16_t date, uint16_t time) {
  struct tm tm {};
  tm.tm_year = 80 + (date >> 9);
  // A month or day of 0 is raised to 1, so a zero date becomes 1 January 1980 and not a day in
  // 1979.
  tm.tm_mon = std::max(1, (date >> 5) & 15) - 1;
  tm.tm_mday = std::max(1, date & 31);
  tm.tm_hour = time >> 11;
  tm.tm_min = (time >> 5) & 63;
  tm.tm_sec = (time & 31) * 2;
  // -1 lets mktime work out whether summer time applied on that date.
  tm.tm_isdst = -1;
  return mktime(&tm);
}
}  // namespace detail

void GetDate(uint16_t& year, uint8_t& month, uint8_t& day, uint8_t& weekday) {
  InterruptWindow();
  const time_t now = ::time(nullptr);
  struct tm tm;
  localtime_r(&now, &tm);
  year = static_cast<uint16_t>(tm.tm_year + 1900);
  month = static_cast<uint8_t>(tm.tm_mon + 1);
  day = static_cast<uint8_t>(tm.tm_mday);
  // 0 is Sunday, as in both struct tm and DOS.
  weekday = static_cast<uint8_t>(tm.tm_wday);
}

void GetTime(uint8_t& hour, uint8_t& minute, uint8_t& second, uint8_t& hundredths) {
  InterruptWindow();
  struct timespec ts;
  // One reading supplies both the seconds and the fraction, so the hundredths belong to the second
  // returned with them.
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm tm;
  localtime_r(&ts.tv_sec, &tm);
  hour = static_cast<uint8_t>(tm.tm_hour);
  minute = static_cast<uint8_t>(tm.tm_min);
  second = static_cast<uint8_t>(tm.tm_sec);
  hundredths = static_cast<uint8_t>(ts.tv_nsec / 10000000);
}

void GetVersion(uint8_t& major, uint8_t& minor) {
  major = 5;
  minor = 0;
}

}  // namespace pc::dos
