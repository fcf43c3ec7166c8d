// Starting a program on the emulated PC: read machine.cfg, build the line
// backends and the drive map, start the ncurses front end and boot the
// machine. Each program's main() calls BootProgram and then runs its body
// through pc::RunProgram.
#pragma once

namespace host {

// On a configuration error prints the messages to stderr and exits with 2.
void BootProgram(int argc, char** argv);

}  // namespace host
