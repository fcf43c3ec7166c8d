// TOLVAN: the terminal program.
#include "host/boot.h"
#include "platform/machine.h"
#include "session/terminal.h"

int main(int argc, char** argv) {
  host::BootProgram(argc, argv);
  pc::RunProgram(tolvan::TolvanProgram);
}
