// Text for the host's standard output (what the program wrote to DOS
// standard output while its screen was not shown), with host line ends:
// CR LF becomes LF, and a lone CR stays.
#pragma once
#include <string_view>

namespace host {

class HostStdout {
 public:
  // last: nothing more comes, so a CR held back for a following LF goes out.
  void Write(std::string_view text, bool last = false);

 private:
  bool pending_cr_ = false;
};

}  // namespace host
