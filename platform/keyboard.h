// The BIOS keyboard buffer: 16 words at 0040:001E with head and tail
// offsets at 0040:001A / 001C, each word a character in the low byte and
// the scan code in the high byte. Front ends push keys; programs read them
// through int 16h, these helpers, or the runtime's ReadKey/KeyPressed.
#pragma once
#include <cstdint>

namespace pc::keyboard {

// Stores a key as the int 9 handler would (dropped with a beep when the
// buffer is full) and wakes the idle point. Extended keys have ch = 0
// (Alt letters, F-keys, cursor keys) or 0xE0 for the grey keys, which the
// int 16h services 00/01 report as 0.
void PushKey(uint8_t scan, uint8_t ch);
// Shift state byte at 0040:0017 (bit 0 right shift, 1 left shift, 2 ctrl, 3 alt).
void SetShiftFlags(uint8_t flags);

bool KeyWaiting();          // int 16h AH=01 (a window)
// A key is in the buffer: head and tail read from the BIOS data area, no
// window, so only what came in at earlier windows.
bool KeyInBuffer();
uint16_t ReadKeyWord();     // int 16h AH=00: waits at the idle point; scan << 8 | ch
void Flush();               // head := tail

// The enhanced services (int 16h AH=10h/11h) keep the 0xE0 of grey keys.
uint16_t ReadKeyWordRaw();                 // AH=10h: waits at the idle point
uint16_t PeekKeyWordRaw(bool& available);  // AH=11h: the next key without taking it
uint16_t StandardKey(uint16_t key);        // what AH=00h/01h make of a raw key
void Reset();                              // empty buffer, shift flags 0 (machine use)

}  // namespace pc::keyboard
