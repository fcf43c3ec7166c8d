// The QS program as a whole: title bar, opening page, Esc, the usage text,
// open errors and short memory, with their exit codes.
#include "viewer/qs_program.h"

#include <gtest/gtest.h>

#include "host/headless_frontend.h"
#include "viewer/tests/test_machine.h"
#include "viewer/viewer_console.h"
#include "viewer/viewer_heap.h"

namespace qs {
namespace {

std::string Hundred() {
  std::string bytes;
  for (int i = 1; i <= 100; ++i) bytes += "line " + std::to_string(1000 + i).substr(1) + "\r\n";
  return bytes;
}

TEST(QsProgram, ShowsTheFileAndEndsOnEsc) {
  host::HeadlessFrontEnd fe;
  testing::TestMachine machine(&fe);
  const std::string name = machine.Write("HUNDRED.TXT", Hundred());
  // Queued ahead of the run, because RunViewer returns only at Esc; the checks run between, while
  // the page is on the screen.
  fe.Then([&] {
    const std::string title = fe.Text(1, 79, 1);
    EXPECT_EQ(title.rfind(" QS 2.10", 0), 0u) << title;
    EXPECT_NE(title.find("C:\\HUNDRED.TXT"), std::string::npos) << title;
    for (int x = 1; x <= 79; ++x) EXPECT_EQ(fe.Attr(x, 1), kBarColours) << x;
    EXPECT_NE(fe.Attr(80, 1), kBarColours);
    EXPECT_EQ(fe.Text(1, 8, 2), "line 078");
    EXPECT_EQ(fe.Text(1, 8, 24), "line 100");
  });
  fe.Escape();
  // Only the first parameter is used; a second one changes nothing.
  EXPECT_EQ(RunViewer({name, "ignored"}), 0);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(fe.Row(row), std::string(80, ' ')) << row;
  EXPECT_EQ(fe.Attr(1, 1), kExitColours);
}

TEST(QsProgram, EndsWithATextAndExitCode) {
  struct Case {
    const char* name;
    std::vector<std::string> params;
    uint32_t heap;
    int code;
    const char* text;
    // Screen row of the text: 1 where the screen is cleared before writing, 2 where a reader error
    // is written at the cursor, which the title bar leaves on the row below it.
    int row;
  };
  const std::vector<Case> cases = {
      {"no file name", {}, heap::kDefaultFree, 0, "USAGE: Pagelook File", 1},
      {"missing file", {"C:\\MISSING.TXT"}, heap::kDefaultFree, 1, "File not found.", 2},
      {"missing folder", {"C:\\NOPE\\X.TXT"}, heap::kDefaultFree, 1, "Path not found.", 2},
      {"memory short", {"C:\\HUNDRED.TXT"}, 200, 1, "Insufficient Ram Available", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host::HeadlessFrontEnd fe;
    testing::TestMachine machine(&fe);
    machine.Write("HUNDRED.TXT", Hundred());
    // Set after the machine is built, which resets the heap. 200 bytes are less than the smallest
    // block of 256.
    heap::SetFree(c.heap);
    EXPECT_EQ(RunViewer(c.params), c.code);
    const std::string text = c.text;
    EXPECT_EQ(fe.Text(1, static_cast<int>(text.size()), c.row), text) << fe.Dump();
  }
}

}  // namespace
}  // namespace qs
