// The folders of the shipped files (see shipped_folders.h).
#include "host/shipped_folders.h"

#include <algorithm>
#include <string>

#include "host/package_info.h"

namespace host {
namespace fs = std::filesystem;
namespace {

// Builds the list of existing folders where shipped files may lie, then picks the first that holds
// one of them. Names are compared in upper case on both sides. File system errors skip a folder or
// entry instead of throwing.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool IsShippedName(const std::string& name) {
  const std::string upper = Upper(name);
  return std::any_of(std::begin(package::kShippedFiles), std::end(package::kShippedFiles),
                     [&upper](const char* shipped) { return Upper(shipped) == upper; });
}

}  // namespace

std::vector<fs::path> ShippedFolders(const fs::path& program_dir, const fs::path& data_dir) {
  std::vector<fs::path> folders, seen;
  for (const fs::path& candidate : {program_dir, program_dir / package::kDataDirFromPrograms, data_dir}) {
    std::error_code ec;
    if (candidate.empty() || !fs::is_directory(candidate, ec)) continue;
    // Duplicates are found by the resolved path, so /usr/bin/../share/x and /usr/share/x count
    // once, while the list keeps the candidate's own spelling, only normalised.
    const fs::path real = fs::canonical(candidate, ec);
    if (ec || std::find(seen.begin(), seen.end(), real) != seen.end()) continue;
    seen.push_back(real);
    folders.push_back(candidate.lexically_normal());
  }
  return folders;
}

std::vector<fs::path> ShippedFolders(const fs::path& program_dir) {
  return ShippedFolders(program_dir, package::kDataDir);
}

fs::path ShippedFilesFolder(const std::vector<fs::path>& folders, const fs::path& program_dir) {
  for (const fs::path& folder : folders) {
    std::error_code ec;
    // A folder that cannot be opened yields an empty iteration, and the search goes on with the
    // next.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
      if (IsShippedName(entry.path().filename().string()) && entry.is_regular_file(ec)) return folder;
    }
  }
  return program_dir;
}

}  // namespace host
