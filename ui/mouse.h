// The mouse as the toolkit offers it: pointer shown or hidden, the button
// state and cell of the pointer, moving and confining it, and the look of the
// text-mode pointer. Cells are 1-based (x 1..80, y 1..25).
#pragma once
#include <cstdint>

namespace ui {

// Resets the driver (pointer hidden, whole screen, default pointer look).
// True when a mouse is installed.
bool MouseReset();
bool MouseInstalled();
void MouseShow();
void MouseHide();
// Button states and the pointer's cell. All five are set even without a mouse
// (buttons up, cell 1,1).
void MouseGetStatus(bool& left, bool& middle, bool& right, int& x, int& y);
void MouseSetPosition(int x, int y);
// Keeps the pointer inside the cells x1..x2, y1..y2 (inclusive).
void MouseConfine(int x1, int y1, int x2, int y2);
// The pointer is drawn as this character in this attribute.
void MouseSetCursor(uint8_t ch, uint8_t attr);

}  // namespace ui
