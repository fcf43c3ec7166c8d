// TOLVAN: the terminal program.
#include "host/boot.h"
#include "host/standard_options.h"
#include "platform/machine.h"
#include "session/terminal.h"

namespace {
// main hands this usage text to the standard options before it boots the machine; the terminal
// itself runs last, on the booted machine.
constexpr host::ProgramUsage kUsage{
    "tolvan", "tolvan",
    "The terminal: a dialing directory, TTY, ANSI and AVATAR emulation, XModem,\n"
    "ZModem and external protocols, on the lines machine.cfg gives COM1..COM4.\n"
    "Start it in a folder of its own: the first start writes setup.sls there and\n"
    "shows the setup pages. F1 shows the keys, Alt-M the menu, Alt-X leaves.\n"};
}  // namespace

int main(int argc, char** argv) {
  host::AnswerStandardOptions(argc, argv, kUsage);
  host::BootProgram(argc, argv, {"TOLVAN", 0x2D, 0});  // closing the window asks as Alt-X does
  // Should this call come back, main ends without a return statement, which C++ takes as exit code
  // 0.
  pc::RunProgram(tolvan::TolvanProgram);
}
