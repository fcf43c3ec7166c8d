// The QS program: a full-screen, read-only view of one text file.
//   qs FILE   shows the file; Esc ends with exit code 0
//   qs        prints the usage text, exit code 0
// Exit code 1 when memory is short or the file cannot be opened or read;
// only regular files are opened (a folder, a FIFO or a device gives "File
// access denied."). A signal (SIGTERM, SIGHUP, SIGINT) ends any wait.
#pragma once
#include <string>
#include <vector>

namespace qs {

inline constexpr const char* kViewerName = "QS";
inline constexpr const char* kViewerVersion = "2.10";

// The program's body; params are the command line's parameters.
int RunViewer(const std::vector<std::string>& params);

}  // namespace qs
