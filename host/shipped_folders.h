// Where the files the package ships (help files, the modem database, the
// manual, the installation archive) are found: beside the programs, as in
// the build tree and a folder made by the installer, or in PREFIX/share/tolvan
// when the package was installed with `cmake --install` or as a .deb.
#pragma once
#include <filesystem>
#include <vector>

namespace host {

// The folders to search, in order, each once and only when it exists:
// program_dir; the data folder relative to it (PREFIX/bin/../share/tolvan),
// so that an installed tree that was moved, or installed into a prefix of
// its own, finds its own files; data_dir (PREFIX/share/tolvan of the prefix
// compiled in), for a program copied away from its installed tree.
std::vector<std::filesystem::path> ShippedFolders(const std::filesystem::path& program_dir,
                                                  const std::filesystem::path& data_dir);
// The same for the running program and the compiled-in prefix.
std::vector<std::filesystem::path> ShippedFolders(const std::filesystem::path& program_dir);

// The first of folders that holds one of the shipped files (names matched
// case-insensitively); program_dir when none does.
std::filesystem::path ShippedFilesFolder(const std::vector<std::filesystem::path>& folders,
                                         const std::filesystem::path& program_dir);

}  // namespace host
