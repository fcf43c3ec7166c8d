// Entry point of QS, the text file viewer.
#include <string>
#include <vector>

#include "host/boot.h"
#include "host/standard_options.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "viewer/qs_program.h"

namespace {
constexpr host::ProgramUsage kUsage{
    "qs", "qs FILE",
    "Shows a text file full-screen: PgUp and PgDn, search, auto-scroll.\n"
    "F1 lists the keys, Esc leaves.\n"};

int Body() {
  std::vector<std::string> params;
  for (int i = 1; i <= pc::rt::ParamCount(); ++i) params.push_back(pc::rt::ParamStr(i));
  return qs::RunViewer(params);
}
}  // namespace

int main(int argc, char** argv) {
  host::AnswerStandardOptions(argc, argv, kUsage);
  host::BootProgram(argc, argv, {"QS"});  // closing the window ends it as Esc does
  pc::RunProgram(Body);
}
