// --help and --version (see standard_options.h).
#include "host/standard_options.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/package_info.h"

namespace host {

// Acts on the first argument alone: a match builds the whole text in memory, writes it and ends
// the process, while anything else returns with nothing printed.
void AnswerStandardOptions(int argc, char** argv, const ProgramUsage& usage) {
  if (argc < 2) return;
  const std::string_view option = argv[1];
  std::string text;
  if (option == "--version") {
    text = std::string(usage.name) + " (TOLVAN) " + package::kVersion + "\n";
  } else if (option == "--help") {
    std::string_view synopsis = usage.synopsis;
    std::string prefix = "Usage: ";
    while (!synopsis.empty()) {
      const size_t end = synopsis.find('\n');
      // On the last line end is npos, so substr takes all that is left; "a\nb" gives "Usage: a",
      // then b under the a.
      text += prefix + std::string(synopsis.substr(0, end)) + "\n";
      prefix = "       ";
      synopsis = end == std::string_view::npos ? std::string_view() : synopsis.substr(end + 1);
    }
    text += "       " + std::string(usage.name) + " --help | --version\n\n";
    text += usage.about;
    text += "\nThe machine (COM lines, drives, printers) is set in machine.cfg; see\n"
            "machine.cfg(5) and " + std::string(usage.name) + "(1).\n";
  } else {
    return;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  // The flush comes before the test of written, because a full disk may show only when the buffer
  // is emptied.
  std::exit(std::fflush(stdout) == 0 && written ? 0 : 1);
}

}  // namespace host
