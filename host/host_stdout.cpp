/*
 * Holds each CR back until the next character decides its fate; pending_cr_ outlives the call, so
 * a CR LF split between two writes still becomes one LF.
 */
#include "host/host_stdout.h"

#include <cstdio>
#include <string>

namespace host {

void HostStdout::Write(std::string_view text, bool last) {
  std::string out;
  out.reserve(text.size() + 1);
  for (char c : text) {
    if (pending_cr_ && c != '\n') out.push_back('\r');
    pending_cr_ = c == '\r';
    if (!pending_cr_) out.push_back(c);
  }
  if (last && pending_cr_) {
    out.push_back('\r');
    pending_cr_ = false;
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

}  // namespace host
