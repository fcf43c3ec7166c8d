// What a member's name means on the destination disk. Names come from the
// archive, that is from outside: a name may not reach outside the current
// directory (a drive, a path from the root, a ".." part) nor name a DOS
// device; such members are refused. Folders in a name ("EXE/TEST.EXE")
// become folders under the current directory.
#pragma once
#include <string>
#include <string_view>

namespace installer {

struct MemberPath {
  std::string dos_name;        // '/' turned into '\', cut as DOS will take it
  bool is_directory = false;   // the name ends with a separator
  std::string_view unsafe;     // why the name is refused; empty when it is not
};

MemberPath ResolveMemberName(std::string_view stored_name);

}  // namespace installer
