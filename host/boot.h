// Starting a program on the emulated PC: read machine.cfg, build the line
// backends and the drive map, start the front end it names (the terminal,
// or a window) and boot the machine. Each program's main() calls
// BootProgram and then runs its body through pc::RunProgram.
#pragma once
#include <cstdint>

namespace host {

// How a program shows itself in a window: its title, and the key the
// window's close button types (the program's own way to ask to end).
struct ProgramWindow {
  const char* title = "TOLVAN";
  uint8_t close_scan = 0x01, close_ch = 0x1B;  // Esc
};

// On a configuration error prints the messages to stderr and exits with 2.
void BootProgram(int argc, char** argv, const ProgramWindow& window = {});

}  // namespace host
