// INSTALL: unpacks the package's archive TOLVAN.XXX from the installation
// diskette into a directory of the user's choice.
#include "host/boot.h"
#include "host/standard_options.h"
#include "installer/install_flow.h"
#include "platform/machine.h"

namespace {
constexpr host::ProgramUsage kUsage{
    "tolvan-install", "tolvan-install",
    "Unpacks the package's archive TOLVAN.XXX from the source drive (A:, the\n"
    "folder of the package's shipped files) into the folder you give it\n"
    "(C:\\TOLVAN, that is TOLVAN in your home folder, unless you change it).\n"
    "F10 proceeds, Esc leaves.\n"};
}  // namespace

int main(int argc, char** argv) {
  host::AnswerStandardOptions(argc, argv, kUsage);
  host::BootProgram(argc, argv, {"INSTALL"});  // closing the window ends it as Esc does
  pc::RunProgram(&installer::RunInstaller);
}
