// TOLVAN: the terminal program.
#include "host/boot.h"
#include "platform/machine.h"
#include "session/terminal.h"

int main(int argc, char** argv) {
  host::BootProgram(argc, argv, {"TOLVAN", 0x2D, 0});  // closing the window asks as Alt-X does
  pc::RunProgram(tolvan::TolvanProgram);
}
