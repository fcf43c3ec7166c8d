// TOLVAN's spine: the program body, start-up of the terminal, the terminal
// loop and the shutdown of the port.
#pragma once

namespace tolvan {

// The whole program after the machine has booted; returns the exit code.
int TolvanProgram();

void OpeningScreen();
void RunTerminal();
bool StartTerminal();
void TerminalLoop();
void ShutdownPort();

// One pass of the terminal loop; false when the loop should end. Sets
// `busy` when the pass found something to do. A pass shows the received
// bytes already waiting (a bounded run), then looks at the keyboard.
bool TerminalPass(bool& busy);

}  // namespace tolvan
