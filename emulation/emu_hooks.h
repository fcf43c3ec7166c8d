// The procedures through which the emulation reaches the outside: the screen
// (one cell, the cursor, boxes), replies to the remote system, a keyboard
// pause and a keyboard flush. Screen coordinates are absolute and 1-based;
// the emulation only ever passes cells of the 80 x 25 screen, with x1 <= x2
// and y1 <= y2 for boxes.
#pragma once
#include <cstdint>
#include <string_view>

namespace tolvan {

struct EmuHooks {
  // Bytes to send to the remote system (cursor position reports,
  // identification texts, AVATAR screen query answers). May contain NUL.
  void (*reply)(std::string_view bytes);
  void (*writeCell)(uint8_t x, uint8_t y, uint8_t attr, uint8_t ch);
  void (*gotoXY)(uint8_t x, uint8_t y);
  // direction 1 up, 2 down, 3 left, 4 right; count above the box size means
  // the box size, count 0 blanks the box; vacated cells are spaces in attr.
  void (*scroll)(uint8_t direction, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2,
                 uint8_t count, uint8_t attr);
  void (*fill)(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t attr, uint8_t ch);
  void (*readCell)(uint8_t x, uint8_t y, uint8_t& attr, uint8_t& ch);
  void (*recolour)(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t attr);
  // Waits tenths of a second, ending early when a key is pressed.
  void (*pause)(uint16_t tenths);
  void (*flushKeyboard)();
  // count cells from (x, y) rightwards on one row of the screen, each as
  // writeCell would write it; unset, it is writeCell cell by cell.
  void (*writeText)(uint8_t x, uint8_t y, uint8_t attr, const uint8_t* chars, uint8_t count);
};

// Every screen hook does nothing, replies are discarded, and the keyboard
// flush empties the BIOS keyboard buffer.
EmuHooks EmuDefaultHooks();

// Installs a complete hook set (null members are taken from the defaults).
// The terminal typically does
//     EmuHooks hooks = VideoHooks();              // video_primitives.h
//     hooks.reply = [](std::string_view bytes) { /* send to the port */ };
//     EmuSetHooks(hooks);
void EmuSetHooks(const EmuHooks& hooks);

}  // namespace tolvan
