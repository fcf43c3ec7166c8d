// The viewer's screen and keyboard: its colours, key codes read through the
// runtime, the text rows of the view, the prompt's line input, and the wait
// between auto-scroll steps.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace qs {

inline constexpr uint8_t kViewColours = 0x30;    // black on cyan
inline constexpr uint8_t kBarColours = 0x70;     // black on light grey
inline constexpr uint8_t kExitColours = 0x07;    // light grey on black

// Key codes: the character of a plain key, 256 + scan code of an extended one.
namespace keys {
inline constexpr int kEsc = 27, kEnter = 13, kBackspace = 8;
inline constexpr int Extended(uint8_t scan) { return 256 + scan; }
inline constexpr int kF1 = Extended(0x3B), kHome = Extended(0x47), kUp = Extended(0x48),
                     kPgUp = Extended(0x49), kLeft = Extended(0x4B), kRight = Extended(0x4D),
                     kEnd = Extended(0x4F), kDown = Extended(0x50), kPgDn = Extended(0x51),
                     kCtrlLeft = Extended(0x73), kCtrlRight = Extended(0x74);
}  // namespace keys

// Waits for a key through the runtime and reads all of it.
int ReadKeyCode();
// Waits until a key is waiting (not read) or the time is up; the wait sleeps.
void WaitForKeyOrTime(uint32_t milliseconds);

// Writes through the runtime's text output at (x, y) in the colours.
void WriteAt(int x, int y, uint8_t colours, std::string_view text);
// Puts text into the screen cells from (x, y) in the runtime's current
// colours. Every byte shows as its glyph, so control characters in a file
// draw as the PC shows them instead of moving the cursor or beeping.
void PutCells(int x, int y, std::string_view text);

// The runtime's line input at the cursor: at most maxLength characters,
// Backspace edits, Enter ends; Esc gives up and answers an empty text.
std::string ReadAnswer(size_t maxLength);

// ASCII letters to upper case; everything else as it is.
std::string UpperAscii(std::string_view text);

}  // namespace qs
