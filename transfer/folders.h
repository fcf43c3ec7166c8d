// The folders the transfers work in: the current one, making another
// current, and a download folder that may not exist yet.
#pragma once
#include <string>
#include <string_view>

namespace tolvan {

// "C:\TOLVAN": the current drive and directory.
std::string CurrentDirectory();
// Makes dir current, its drive too when it names one; a failure ends the
// program with the runtime's I/O error report.
void ChangeDirectory(const std::string& dir);
// Makes the download folder (one level) when it is missing, as a fresh
// set-up's C:\TOLVAN may be; a folder that cannot be made is left to the
// caller's own failure.
void MakeDownloadFolder(std::string_view directory);

}  // namespace tolvan
