// The front end for people: draws video memory on the user's terminal with
// ncurses (code page 437 as Unicode, the 16 PC colours, blink), turns the
// terminal's keys into BIOS (scan, char) pairs and xterm mouse reports into
// the mouse driver's state, and hands the terminal to child programs.
#pragma once
#include <memory>

#include "platform/frontend.h"

namespace host {

std::unique_ptr<pc::FrontEnd> MakeNcursesFrontEnd();

}  // namespace host
