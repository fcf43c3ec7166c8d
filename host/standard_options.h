// The options every installed program answers as Linux programs do:
// "--help" prints its usage, "--version" its name and the package version,
// both to standard output, and the program ends with exit code 0 before
// anything else happens. Any other command line is left to the program.
#pragma once
#include <string_view>

namespace host {

struct ProgramUsage {
  std::string_view name;      // "qs"
  std::string_view synopsis;  // "qs FILE" (more lines separated by '\n')
  std::string_view about;     // what it does, in a few lines ending with '\n'
};

// Call first thing in main, before BootProgram.
void AnswerStandardOptions(int argc, char** argv, const ProgramUsage& usage);

}  // namespace host
