// The mouse driver (int 33h) in text mode: a pointer position in virtual
// pixels (8 per character cell, 640 x 200), three buttons, show/hide with a
// counter as the driver keeps it, set position, confinement and the text
// cursor masks. Front ends report host events with HostEvent.
#pragma once
#include <cstdint>

namespace pc::mouse {

inline constexpr uint8_t kLeft = 1, kRight = 2, kMiddle = 4;

// Function 00h: resets the driver state; returns the button count (3), or 0
// when no mouse is installed.
int Reset();
void Show();   // 01h: increments the show counter (visible at 0)
void Hide();   // 02h
bool Visible();
// 03h: buttons (kLeft|kRight|kMiddle) and position in virtual pixels.
void GetStatus(uint8_t& buttons, uint16_t& x, uint16_t& y);
void SetPosition(uint16_t x, uint16_t y);              // 04h
void SetHorizontalLimits(uint16_t min_x, uint16_t max_x);  // 07h
void SetVerticalLimits(uint16_t min_y, uint16_t max_y);    // 08h
void SetTextCursor(uint16_t screen_mask, uint16_t cursor_mask);  // 0Ah, software cursor
// What the front end draws for the pointer cell: (cell & screen) ^ cursor.
uint16_t ScreenMask();
uint16_t CursorMask();

// Front end: the pointer is over cell (column, row) 1-based with these
// buttons held. Wakes the idle point.
void HostEvent(int column, int row, uint8_t buttons);
// No mouse at all (tests, terminals without mouse reports): Reset gives 0.
void SetInstalled(bool installed);

}  // namespace pc::mouse
