// The Clicker: text on one screen row selected by dragging with the right
// button and sent to the remote side.
#pragma once

namespace tolvan {

// Runs from a right-button press at (x, y) until the button is released.
void Clicker(int x, int y);

}  // namespace tolvan
