// The " Terminal Options " dialog: line speed, parity, port, data and stop
// bits, terminal type, status bar, echo, the three kinds of flow control and
// automatic ZModem downloads, each a radio group storing its choice in one
// byte of "setup.sls".
#pragma once

namespace tolvan {

void TerminalOptionsDialog();

}  // namespace tolvan
