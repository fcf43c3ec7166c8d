// Keyboard input of the toolkit: one key code for every key and mouse click,
// the idle hook that runs while input is awaited, the key-pressed hook, and
// the key codes the dialogs use.
//
// A key code is the ASCII character of a plain key, or 256 + scan code of an
// extended key (F1 = 315, Alt-O = 280, Home = 327 ...). Mouse clicks read
// through the same calls are 513 (left), 514 (right), 515 (middle) and 523
// (a left double click); KeyLastX/KeyLastY give the cell of the last one.
// Every wait blocks at the platform's idle point: no CPU is used meanwhile.
#pragma once
#include <cstdint>
#include <functional>

namespace ui {

namespace key {
inline constexpr int kBackspace = 8, kTab = 9, kEnter = 13, kEsc = 27, kSpace = 32;
inline constexpr int Extended(uint8_t scan) { return 256 + scan; }
inline constexpr int kShiftTab = Extended(0x0F);
inline constexpr int kF1 = Extended(0x3B), kF2 = Extended(0x3C), kF3 = Extended(0x3D),
                     kF4 = Extended(0x3E), kF5 = Extended(0x3F), kF6 = Extended(0x40),
                     kF7 = Extended(0x41), kF8 = Extended(0x42), kF9 = Extended(0x43),
                     kF10 = Extended(0x44);
inline constexpr int kHome = Extended(0x47), kUp = Extended(0x48), kPgUp = Extended(0x49),
                     kLeft = Extended(0x4B), kRight = Extended(0x4D), kEnd = Extended(0x4F),
                     kDown = Extended(0x50), kPgDn = Extended(0x51), kIns = Extended(0x52),
                     kDel = Extended(0x53);
inline constexpr int kCtrlLeft = Extended(0x73), kCtrlRight = Extended(0x74),
                     kCtrlEnd = Extended(0x75), kCtrlPgDn = Extended(0x76),
                     kCtrlHome = Extended(0x77), kCtrlPgUp = Extended(0x84);
// Alt + letter ('A'..'Z', either case) or digit ('0'..'9'); 0 for anything else.
int Alt(char letter);
// The letter or digit of an Alt key code, upper case; 0 when it is none.
char AltLetter(int code);

// Mouse clicks as key codes.
inline constexpr int kMouseLeft = 513, kMouseRight = 514, kMouseMiddle = 515;
inline constexpr int kMouseDouble = 523;  // left double click: "select"
// A window's close control was clicked (see window.h).
inline constexpr int kWindowClose = 600;
}  // namespace key

using IdleHook = std::function<void()>;
// Called with every key code that KeyGetInput or KeyWaitInput returns, before
// it is returned. Keys read while the hook itself runs do not reach it again.
using KeyPressedHook = std::function<void(int code)>;

// Waits for a key or a mouse click and returns its code. While waiting, the
// idle hook runs once per pass, then the program sleeps at the idle point
// until a key, a mouse event or the next timer tick.
int KeyGetInput();
// Waits at most milliseconds for a key or click: its code, or 0.
int KeyWaitInput(uint32_t milliseconds);
// A key or click is waiting (does not wait, does not read).
bool KeyPressed();
// The code, and for clicks the cell (1-based), of the last input read.
int KeyLastKey();
int KeyLastX();
int KeyLastY();
// Puts a code ahead of the keyboard: the next read returns it (used to
// "press" a key for a dialog, e.g. a start key or End after a reload).
void KeyStuff(int code);

void KeySetIdleHook(IdleHook hook);
void KeySetPressedHook(KeyPressedHook hook);
void KeyClearPressedHook();  // the toolkit's default: no hook

// Mouse clicks count as input (default) or are ignored by the calls above.
void KeySetMouseInput(bool on);

// Everything above that a dialog may change, to be put back afterwards.
struct KeyState {
  IdleHook idle;
  KeyPressedHook pressed;
  bool mouse_input = true;
};
KeyState KeySaveState();
void KeyRestoreState(const KeyState& state);

}  // namespace ui
