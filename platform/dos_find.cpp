// DOS find first / find next: the entries of one folder that match a mask
// and the search attributes, as DOS lists them.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/cpu.h"
#include "platform/dos_state.h"

namespace pc::dos {
namespace fs = std::filesystem;
using namespace detail;

namespace {

// The first lstat looks at the entry itself. For a symlink the stat that follows refills st from
// the target, so type, size and time below are the target's. Devices, sockets and pipes are
// refused.
bool Describe(const Drive& drive, const fs::path& host, const std::string& host_name,
              FindData::Entry& entry) {
  struct stat st;
  if (lstat(host.c_str(), &st) != 0) return false;
  if (S_ISLNK(st.st_mode) && (stat(host.c_str(), &st) != 0 || !InsideDrive(drive, host))) {
    return false;  // dangling, or leading out of the drive: not listed
  }
  if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) return false;
  entry.attr = S_ISDIR(st.st_mode) ? kAttrDirectory : kAttrArchive;
  if (access(host.c_str(), W_OK) != 0) entry.attr |= kAttrReadOnly;
  if (host_name[0] == '.' && host_name != "." && host_name != "..") entry.attr |= kAttrHidden;
  // A size that does not fit in 32 bits is reported as FFFFFFFFh instead of wrapping to a small
  // number.
  entry.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint32_t>(std::min<off_t>(st.st_size, 0xFFFFFFFF));
  PackTime(st.st_mtime, entry.date, entry.time);
  return true;
}

// Only the special bits can exclude an entry: each one it carries must also be in search_attr. A
// hidden folder searched for with kAttrDirectory alone keeps its hidden bit and is left out;
// read-only and archive never matter.
bool Wanted(uint8_t entry_attr, uint8_t search_attr) {
  const uint8_t special = kAttrHidden | kAttrSystem | kAttrDirectory;
  return (entry_attr & special & ~search_attr) == 0;
}

// A missing list counts as an exhausted one, so FindNext after a failed FindFirst gets
// kErrNoMoreFiles.
uint16_t Take(FindData& found) {
  if (!found.entries || found.next >= found.entries->size()) return kErrNoMoreFiles;
  const FindData::Entry& e = (*found.entries)[found.next++];
  found.name = e.name;
  found.attr = e.attr;
  found.time = e.time;
  found.date = e.date;
  found.size = e.size;
  return 0;
}

}  // namespace

uint16_t FindFirst(std::string_view mask, uint8_t attr, FindData& found) {
  InterruptWindow();
  found = FindData{};
  Path p;
  if (uint16_t err = Resolve(mask, Leaf::kMask, kErrPathNotFound, p)) return err;
  // The path named a folder, as "C:\DOS\" or ".." does, and left no mask to match.
  if (p.leaf.empty()) return kErrPathNotFound;
  if (attr == kAttrVolume) return kErrNoMoreFiles;  // no volume labels here
  const Drive& drive = S().drives[p.drive];
  const fs::path dir = p.HostDir();

  std::vector<FindData::Entry> entries;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string host_name = e->d_name;
      if (host_name == "." || host_name == "..") continue;
      FindData::Entry entry;
      entry.name = ShownName(host_name);
      if (!MaskMatches(p.leaf, entry.name)) continue;
      if (!Describe(drive, dir / host_name, host_name, entry) || !Wanted(entry.attr, attr)) continue;
      entries.push_back(std::move(entry));
    }
    closedir(d);
  }
  // readdir gives no useful order; sorting makes the listing repeatable.
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.name < b.name; });
  // DOS lists "." and ".." first in every folder but the root.
  if (!p.dirs.empty() && (attr & kAttrDirectory)) {
    const fs::path parent = p.dirs.size() > 1 ? dir.parent_path() : fs::path(drive.root);
    // Each goes in at the front, so ".." is inserted before "." to end up behind it.
    for (const char* dot : {"..", "."}) {
      FindData::Entry entry;
      entry.name = dot;
      if (MaskMatches(p.leaf, entry.name) &&
          Describe(drive, dot[1] ? parent : dir, dot, entry)) {
        entries.insert(entries.begin(), entry);
      }
    }
  }
  // A plain name that matches nothing is a missing file; a wildcard mask has merely run out of
  // entries.
  if (entries.empty()) return HasWildcards(p.leaf) ? kErrNoMoreFiles : kErrFileNotFound;
  found.entries = std::make_shared<const std::vector<FindData::Entry>>(std::move(entries));
  return Take(found);
}

uint16_t FindNext(FindData& found) {
  InterruptWindow();
  return Take(found);
}

}  // namespace pc::dos
