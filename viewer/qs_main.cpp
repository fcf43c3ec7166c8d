// Entry point of QS, the text file viewer.
#include <string>
#include <vector>

#include "host/boot.h"
#include "platform/machine.h"
#include "viewer/qs_program.h"

namespace {
std::vector<std::string> g_params;
int Body() { return qs::RunViewer(g_params); }
}  // namespace

int main(int argc, char** argv) {
  host::BootProgram(argc, argv);
  for (int i = 1; i < argc; ++i) g_params.emplace_back(argv[i]);
  pc::RunProgram(Body);
}
