// The file chooser dialog: a Name box that takes a file name, a mask or a
// path, a list of the matching files and a list of subdirectories and
// drives, with OK, Cancel and Help. It changes directory while the user
// browses and makes the directory that was current when it opened current
// again when it ends.
#pragma once
#include <string>
#include <string_view>

namespace session {

class FileChooser {
 public:
  FileChooser();
  // Default " Choose a file ".
  void SetTitle(std::string_view title);
  // RunChooser: 3 (OK) with path() set, or 4 (Cancel, Esc).
  int Run();
  // The Name text as typed when it held no wildcard, otherwise the
  // directory the dialog ended in, "\" and the highlighted file's name.
  const std::string& path() const { return path_; }

 private:
  std::string title_ = " Choose a file ";
  std::string path_;
};

}  // namespace session
