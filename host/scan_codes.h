// BIOS scan codes of the PC/AT enhanced keyboard, as the keyboard buffer
// holds them, and the scan code that goes with each plain ASCII character.
// Extended keys are stored with character 0.
#pragma once
#include <cstdint>

namespace host::scan {

inline constexpr uint8_t kEsc = 0x01, kBackspace = 0x0E, kTab = 0x0F, kEnter = 0x1C, kSpace = 0x39;
inline constexpr uint8_t kNul = 0x03;  // Ctrl-2 / Ctrl-@: character 0

// F1..F10 = kF1 + n - 1; F11 and F12 follow their own numbering.
inline constexpr uint8_t kF1 = 0x3B, kShiftF1 = 0x54, kCtrlF1 = 0x5E, kAltF1 = 0x68;
inline constexpr uint8_t kF11 = 0x85, kF12 = 0x86, kShiftF11 = 0x87, kShiftF12 = 0x88;
inline constexpr uint8_t kCtrlF11 = 0x89, kCtrlF12 = 0x8A, kAltF11 = 0x8B, kAltF12 = 0x8C;

inline constexpr uint8_t kHome = 0x47, kUp = 0x48, kPgUp = 0x49, kLeft = 0x4B, kCenter = 0x4C,
                         kRight = 0x4D, kEnd = 0x4F, kDown = 0x50, kPgDn = 0x51, kIns = 0x52,
                         kDel = 0x53;
inline constexpr uint8_t kCtrlLeft = 0x73, kCtrlRight = 0x74, kCtrlEnd = 0x75, kCtrlPgDn = 0x76,
                         kCtrlHome = 0x77, kCtrlPgUp = 0x84, kCtrlUp = 0x8D, kCtrlCenter = 0x8F,
                         kCtrlDown = 0x91, kCtrlIns = 0x92, kCtrlDel = 0x93, kCtrlTab = 0x94;
inline constexpr uint8_t kAltHome = 0x97, kAltUp = 0x98, kAltPgUp = 0x99, kAltLeft = 0x9B,
                         kAltRight = 0x9D, kAltEnd = 0x9F, kAltDown = 0xA0, kAltPgDn = 0xA1,
                         kAltIns = 0xA2, kAltDel = 0xA3, kAltTab = 0xA5;

// Alt-1 .. Alt-9, Alt-0 = kAlt1 + 0 .. 9; Alt-minus, Alt-equals.
inline constexpr uint8_t kAlt1 = 0x78, kAltMinus = 0x82, kAltEquals = 0x83;

// Scan code of the key that types this ASCII character on a US keyboard
// (letters of either case, digits, punctuation, space, the control
// characters as Ctrl-letter, Enter, Tab, Backspace and Esc); 0 for none.
uint8_t ForAscii(uint8_t ch);

// Scan code of Alt with this key (a letter of either case, a digit, or
// "-=[];'`\,./"); 0 when the BIOS has no Alt form for it.
uint8_t ForAlt(uint8_t ch);

}  // namespace host::scan
