// INSTALL: unpacks the package's archive TOLVAN.XXX from the installation
// diskette into a directory of the user's choice.
#include "host/boot.h"
#include "installer/install_flow.h"
#include "platform/machine.h"

int main(int argc, char** argv) {
  host::BootProgram(argc, argv, {"INSTALL"});  // closing the window ends it as Esc does
  pc::RunProgram(&installer::RunInstaller);
}
