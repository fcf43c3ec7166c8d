// Direct screen writing: text, fills, frames, lines and reading text back,
// all on the 80 x 25 text video memory.
//
// Coordinates are 1-based (x column 1..80, y row 1..25); colours are PC
// attribute bytes. While a write window is set (ScreenSetWindow), every
// Screen... call takes its coordinates relative to that window and is cut to
// it, and the runtime's standard output writes inside it too; the widgets of
// the toolkit (windows, menus, forms, lists, boxes) always use whole-screen
// coordinates.
//
// Line styles of frames and lines (code page 437):
//   0  none: the frame cells are blanks in the frame attribute
//   1  single lines           ┌─┐ │ └─┘   joints ├ ┤
//   2  double lines           ╔═╗ ║ ╚═╝   joints ╠ ╣
//   3  double across, single down  ╒═╕ │ ╘═╛   joints ╞ ╡
//   4  single across, double down  ╓─╖ ║ ╙─╜   joints ╟ ╢
// Other values draw as style 1.
//
// Hot text: in ScreenWriteHot and every widget label, each "~" switches
// between the normal and the hot attribute and is not shown: " ~O~K ".
//
// Titles (ScreenTitledBox, windows): centred on the top edge. A leading
// code may place them: '<' or '|' left, '>' right, '+' centred, and '_'
// (alone or after one of those) on the bottom edge instead:
// "+_[ Esc to Exit. ]" is centred on the bottom edge. The codes are not shown.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace ui {

// ---- Writing ----
// attr 0 keeps the attributes already on screen.
void ScreenWriteAt(int x, int y, uint8_t attr, std::string_view text);
// Centred on the row (in the write window when one is set).
void ScreenWriteCentered(int y, uint8_t attr, std::string_view text);
void ScreenWriteHot(int x, int y, uint8_t attr, uint8_t hot_attr, std::string_view text);
void ScreenWriteCell(int x, int y, uint8_t attr, uint8_t ch);
uint8_t ScreenReadChar(int x, int y);
// ScreenReadChar for count cells from (x, y) rightwards.
void ScreenReadChars(int x, int y, int count, uint8_t* chars);
uint8_t ScreenReadAttr(int x, int y);
// The characters of row y from column x1 to x2.
std::string ScreenReadText(int x1, int x2, int y);

// ---- Areas ----
void ScreenFillBox(int x1, int y1, int x2, int y2, uint8_t attr, uint8_t ch);
void ScreenClear(uint8_t attr, uint8_t ch);
// A frame of the style with the body filled with blanks, all in attr.
void ScreenBox(int x1, int y1, int x2, int y2, uint8_t attr, int style);
// ScreenBox with a shadow: the two columns right of it and the row below it
// keep their characters and turn dark grey on black.
void ScreenShadowBox(int x1, int y1, int x2, int y2, uint8_t attr, int style);
// Frame in border_attr, title in title_attr on the frame, body in body_attr.
void ScreenTitledBox(int x1, int y1, int x2, int y2, uint8_t border_attr, uint8_t title_attr,
                     uint8_t body_attr, int style, std::string_view title);
// A horizontal line from x1 to x2 on row y. An end that falls on a vertical
// frame line becomes the matching joint, so a line across a box divides it.
void ScreenHorizLine(int x1, int x2, int y, uint8_t attr, int style);
// Dark shadow right of and below the box (as ScreenShadowBox adds).
void ScreenShadow(int x1, int y1, int x2, int y2);

// ---- Write window ----
// Restricts the Screen... calls and standard output to the box (whole-screen
// coordinates); standard output's cursor goes to the window's top left.
void ScreenSetWindow(int x1, int y1, int x2, int y2);
void ScreenResetWindow();
struct ScreenArea {
  int x1 = 1, y1 = 1, x2 = 80, y2 = 25;
};
ScreenArea ScreenWindow();

// ---- Cursor (whole-screen coordinates) ----
void ScreenGotoXY(int x, int y);
void ScreenCursorOn();            // underline cursor
void ScreenCursorBlock();         // full block (overwrite mode)
void ScreenCursorOff();

// ---- Text helpers ----
// Shown length of a hot text (without the "~" marks).
int HotTextWidth(std::string_view text);
// The first hot character, upper case, or 0 when there is none.
char HotTextLetter(std::string_view text);
// text cut or padded with blanks to width.
std::string PadText(std::string_view text, int width);

// The line characters of a style, for drawing widgets in the same sets.
struct BoxChars {
  uint8_t top_left, top, top_right, left, right, bottom_left, bottom, bottom_right;
  uint8_t joint_left, joint_right;
};
BoxChars BoxStyle(int style);

}  // namespace ui
