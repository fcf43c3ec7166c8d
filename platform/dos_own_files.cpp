// The package's own files and the one test a receiver makes against them
// (see dos.h). A file is one of them when the path reaches the same folder
// and a name DOS shows the same, or, when both exist, the same host file.
#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include "platform/dos_state.h"

namespace pc::dos {
namespace fs = std::filesystem;
using detail::S;

namespace {

std::string RealFolder(const fs::path& p) {
  char buffer[PATH_MAX];
  return realpath(p.c_str(), buffer) != nullptr ? std::string(buffer) : std::string();
}

struct Place {
  std::string folder;  // real path of the folder
  std::string shown;   // the name as DOS shows it
  fs::path host;
};

bool SameHostFile(const fs::path& a, const fs::path& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

bool PlaceOfHost(const fs::path& host, Place& place) {
  if (!host.has_filename()) return false;
  place.folder = RealFolder(host.parent_path().empty() ? fs::path(".") : host.parent_path());
  place.shown = detail::ShownName(host.filename().string());
  place.host = host;
  return !place.folder.empty();
}

bool PlaceOfDos(std::string_view path, Place& place) {
  detail::Path p;
  if (detail::Resolve(path, detail::Leaf::kName, kErrPathNotFound, p) != 0) return false;
  if (p.device != detail::Device::kFile || p.leaf.empty()) return false;
  place.folder = RealFolder(p.HostDir());
  place.shown = detail::ShownName(p.leaf_host);
  place.host = p.Host();
  return !place.folder.empty();
}

}  // namespace

void AddOwnFile(std::string_view path) {
  if (path.empty()) return;
  std::string full;
  if (FullPath(path, full) != 0) full = std::string(path);
  for (const detail::OwnFile& own : S().own_files)
    if (own.dos == full) return;
  S().own_files.push_back({{}, full});
}

bool IsOwnFile(std::string_view path) {
  Place wanted;
  if (!PlaceOfDos(path, wanted)) return false;
  for (const detail::OwnFile& own : S().own_files) {
    Place place;
    const bool known = own.dos.empty() ? PlaceOfHost(own.host, place) : PlaceOfDos(own.dos, place);
    if (!known) continue;
    if (place.folder == wanted.folder && place.shown == wanted.shown) return true;
    if (SameHostFile(place.host, wanted.host)) return true;
  }
  return false;
}

}  // namespace pc::dos
