// The NO CARRIER line a dead line delivers.
#include "host/line_notice.h"

#include <gtest/gtest.h>

namespace host {
namespace {

std::string TakeAll(LineNotice& notice) {
  std::string out;
  uint8_t buffer[7];  // small: the UART may take a notice a few bytes at a time
  while (size_t n = notice.Take(buffer, sizeof buffer)) out.append(reinterpret_cast<char*>(buffer), n);
  return out;
}

// The line's name comes from machine.cfg and goes through the terminal's
// emulation: control characters are shown, not obeyed.
TEST(LineNotice, ControlCharactersAreShownNotSent) {
  EXPECT_EQ(NoCarrierText("exec:a\x1b[2J\x07", "exit status 1"),
            "\r\nNO CARRIER (exec:a\\x1B[2J\\x07: exit status 1)\r\n");
}

TEST(LineNotice, OncePerAttemptAndBoundedWhileNothingReads) {
  LineNotice notice("tcp:h:1");
  notice.Report("connection refused");
  notice.Report("no answer");  // same attempt: not said
  EXPECT_EQ(TakeAll(notice), "\r\nNO CARRIER (tcp:h:1: connection refused)\r\n");
  EXPECT_FALSE(notice.Pending());
  for (int attempt = 0; attempt < 1000; ++attempt) {
    notice.NewAttempt();
    notice.Report("connection refused");
  }
  std::string kept = TakeAll(notice);
  EXPECT_LE(kept.size(), 1024u);
  EXPECT_EQ(kept.size() % NoCarrierText("tcp:h:1", "connection refused").size(), 0u) << "whole lines only";
}

}  // namespace
}  // namespace host
