// Whole-file reads and writes for the Linux-side tools: a file is replaced
// by writing a temporary file beside it and renaming that over it, so a
// reader sees the old file or the new one, never a part.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace host {

// False with "PATH: reason" in error (a missing file is an error too).
bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes, std::string& error);
// Writes bytes to a temporary file in path's folder, flushes it to the
// disk and renames it over path. The new file keeps an existing file's
// permissions. On failure path is untouched, the temporary file is gone
// and error says "PATH: reason".
bool ReplaceFile(const std::filesystem::path& path, std::string_view bytes, std::string& error);
// The entry of folder whose name matches name ignoring ASCII case, as DOS
// matches names; folder / name when there is none.
std::filesystem::path FindIgnoringCase(const std::filesystem::path& folder, const std::string& name);

}  // namespace host
