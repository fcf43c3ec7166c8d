// The window writer. Each control is one small procedure chosen by a byte
// table; printing has a fast path for the common case (left-to-right, no
// insert, not at the right edge) and otherwise follows the direction and
// wrap-mode rules at the edge of the window.
#include "emulation/window_writer.h"

#include "emulation/byte_table.h"
#include "emulation/tone_player.h"
#include "emulation/window_ops.h"

namespace tolvan::emu {
namespace {

using Dir = Direction;

void Bell(EmuWindow&) { PlayNote(5, 0, 1); }

// Moves against the writing direction first, then blanks the cell the cursor lands on if backspace
// is destructive. WinGotoXY clamps, so at the start of a line the cursor stays put and nothing
// backs up into the previous line.
void Backspace(EmuWindow& w) {
  const int oldX = w.cursorX, oldY = w.cursorY;
  const int W = w.width(), H = w.height();
  const Dir d = DirectionOf(w.modes);
  if (!w.cursorLock) {
    switch (d) {
      case Dir::kLeftToRight: WinGotoXY(w, oldX - 1, oldY); break;
      case Dir::kRightToLeft: WinGotoXY(w, oldX + 1, oldY); break;
      case Dir::kTopToBottom: WinGotoXY(w, oldX, oldY - 1); break;
      case Dir::kBottomToTop: WinGotoXY(w, oldX, oldY + 1); break;
    }
  }
  // Read again because a locked or clamped cursor has not moved: left-to-right at column 1, the
  // blank then falls on column 1 itself.
  const int x = w.cursorX, y = w.cursorY;
  if (State().destructiveBackspace) WinPutCell(w, x, y, w.attr, ' ');
  if (!(w.modes & mode::kInsert)) return;
  switch (d) {
    case Dir::kLeftToRight: WinScroll(w, kScrollLeft, oldX, y, W, y, 1); break;
    case Dir::kRightToLeft: WinScroll(w, kScrollRight, 1, y, oldX, y, 1); break;
    case Dir::kTopToBottom: WinScroll(w, kScrollUp, x, oldY, x, H, 1); break;
    case Dir::kBottomToTop: WinScroll(w, kScrollDown, x, 1, x, oldY, 1); break;
  }
}

// A tab is a relative move of 8 cells in the writing direction, not a jump to fixed stops. The
// clamp shortens it near the edge: from column 75 of an 80-column window it ends at 80, without
// wrapping.
void Tab(EmuWindow& w) {
  const int x = w.cursorX, y = w.cursorY, W = w.width(), H = w.height();
  const Dir d = DirectionOf(w.modes);
  if (w.modes & mode::kInsert) {
    switch (d) {
      case Dir::kLeftToRight:
        if (x < W - 8) WinScroll(w, kScrollRight, x, y, W - 8, y, 8);
        break;
      case Dir::kTopToBottom:
        if (y < H - 8) WinScroll(w, kScrollDown, x, y, x, H - 8, 8);
        break;
      case Dir::kRightToLeft:
        if (x > 8) WinScroll(w, kScrollLeft, 2, y, x, y, 8);
        break;
      case Dir::kBottomToTop:
        if (y > 8) WinScroll(w, kScrollUp, x, 2, x, y, 8);
        break;
    }
  }
  switch (d) {
    case Dir::kLeftToRight: WinGotoXY(w, x + 8, y); break;
    case Dir::kRightToLeft: WinGotoXY(w, x - 8, y); break;
    case Dir::kTopToBottom: WinGotoXY(w, x, y + 8); break;
    case Dir::kBottomToTop: WinGotoXY(w, x, y - 8); break;
  }
}

// The position along the line is kept and only the line changes. When writing is vertical a line
// is a column, so the cursor moves sideways.
void LineFeed(EmuWindow& w) {
  const int x = w.cursorX, y = w.cursorY, W = w.width(), H = w.height();
  const bool vertical = w.modes & mode::kVertical;
  const bool insert = w.modes & mode::kInsert;
  if (!(w.modes & mode::kReversedLines)) {
    if (insert) {
      // On the last line this box runs from H to H - 1, so it is empty and scrolls nothing.
      if (vertical) WinScroll(w, kScrollRight, x, 1, W - 1, H, 1);
      else WinScroll(w, kScrollDown, 1, y, W, H - 1, 1);
    }
    if (vertical) {
      WinGotoXY(w, x + 1, y);
    } else {
      // The scroll has to precede the move. With H = 25 and y = 25, the text goes up, the move
      // asks for row 26, and the clamp leaves the cursor on the vacated row 25.
      if (y == H) WinScroll(w, kScrollUp, 1, 1, W, H, 1);
      WinGotoXY(w, x, y + 1);
    }
  } else {
    if (insert) {
      if (vertical) WinScroll(w, kScrollLeft, 1, 1, x, H, 1);
      else WinScroll(w, kScrollUp, 1, 1, W, y, 1);
    }
    if (vertical) {
      WinGotoXY(w, x - 1, y);
    } else {
      if (y == 1) WinScroll(w, kScrollDown, 1, 1, W, H - 1, 1);
      WinGotoXY(w, x, y - 1);
    }
  }
}

void CarriageReturn(EmuWindow& w) {
  // A carriage return ends corner turning: the window falls back to wrap mode 0, left-to-right.
  // This is done before DirectionOf reads the modes, so the cursor goes to column 1 whichever side
  // the text had reached.
  if ((w.modes & mode::kWrapMask) == 1)
    w.modes &= static_cast<uint8_t>(~(mode::kWrapMask | mode::kReversed | mode::kVertical));
  const int x = w.cursorX, y = w.cursorY;
  switch (DirectionOf(w.modes)) {
    case Dir::kLeftToRight: WinGotoXY(w, 1, y); break;
    case Dir::kRightToLeft: WinGotoXY(w, w.width(), y); break;
    case Dir::kTopToBottom: WinGotoXY(w, x, 1); break;
    case Dir::kBottomToTop: WinGotoXY(w, x, w.height()); break;
  }
  // Flipped after the move, so the cursor goes to the start of the old direction. Flipping earlier
  // would send it to the opposite end.
  if ((w.modes & mode::kWrapMask) == 2) w.modes ^= mode::kReversed;
}

// The inverse of DirectionOf: kBottomToTop, value 3, sets both bits. The wrap mode, insert and
// line order bits are kept.
void SetDirection(EmuWindow& w, Dir d) {
  uint8_t m = w.modes & static_cast<uint8_t>(~(mode::kReversed | mode::kVertical));
  if (d == Dir::kRightToLeft || d == Dir::kBottomToTop) m |= mode::kReversed;
  if (d == Dir::kTopToBottom || d == Dir::kBottomToTop) m |= mode::kVertical;
  w.modes = m;
}

// Must run before the glyph is written, since it moves the cell under the cursor one place onward
// to make room for it.
void ShiftForInsert(EmuWindow& w, Dir d) {
  const int x = w.cursorX, y = w.cursorY, W = w.width(), H = w.height();
  switch (d) {
    case Dir::kLeftToRight:
      if (x < W - 1) WinScroll(w, kScrollRight, x, y, W, y, 1);
      break;
    case Dir::kRightToLeft:
      if (x > 1) WinScroll(w, kScrollLeft, 1, y, x, y, 1);
      break;
    case Dir::kTopToBottom:
      if (y < H - 1) WinScroll(w, kScrollDown, x, y, x, H, 1);
      break;
    case Dir::kBottomToTop:
      if (y > 1) WinScroll(w, kScrollUp, x, 1, x, y, 1);
      break;
  }
}

bool AtEdge(const EmuWindow& w, Dir d) {
  switch (d) {
    case Dir::kLeftToRight: return w.cursorX >= w.width();
    case Dir::kRightToLeft: return w.cursorX <= 1;
    case Dir::kTopToBottom: return w.cursorY >= w.height();
    case Dir::kBottomToTop: return w.cursorY <= 1;
  }
  // Not reached for a value from DirectionOf, which yields 0 to 3, each with a case above.
  return false;
}

// Glyph calls this only when AtEdge is false, so the clamp in WinGotoXY does not hold the cursor
// back here.
void Advance(EmuWindow& w, Dir d) {
  const int x = w.cursorX, y = w.cursorY;
  switch (d) {
    case Dir::kLeftToRight: WinGotoXY(w, x + 1, y); break;
    case Dir::kRightToLeft: WinGotoXY(w, x - 1, y); break;
    case Dir::kTopToBottom: WinGotoXY(w, x, y + 1); break;
    case Dir::kBottomToTop: WinGotoXY(w, x, y - 1); break;
  }
}

// Turning the corner: one cell on in the direction a quarter turn clockwise,
// which becomes the writing direction.
void TurnCorner(EmuWindow& w, Dir d) {
  // In an 80 x 25 window, (80,1) leads to (80,2), (80,25) to (79,25), (1,25) to (1,24) and (1,1)
  // to (2,1), so the text circles the rim.
  const int x = w.cursorX, y = w.cursorY;
  switch (d) {
    case Dir::kLeftToRight: SetDirection(w, Dir::kTopToBottom); WinGotoXY(w, w.width(), y + 1); break;
    case Dir::kTopToBottom: SetDirection(w, Dir::kRightToLeft); WinGotoXY(w, x - 1, w.height()); break;
    case Dir::kRightToLeft: SetDirection(w, Dir::kBottomToTop); WinGotoXY(w, 1, y - 1); break;
    case Dir::kBottomToTop: SetDirection(w, Dir::kLeftToRight); WinGotoXY(w, x + 1, 1); break;
  }
}

// Wrap modes 0 (start of the next line) and 2 (serpentine: same end of the
// next line, direction reversed). Leaving the last line in the line order
// scrolls the whole window away from that edge.
void NextLine(EmuWindow& w, Dir d, bool serpentine) {
  const int x = w.cursorX, y = w.cursorY, W = w.width(), H = w.height();
  const bool vertical = d == Dir::kTopToBottom || d == Dir::kBottomToTop;
  const bool upward = w.modes & mode::kReversedLines;
  const int line = vertical ? x : y;
  const int lines = vertical ? W : H;
  // May lie one outside the window, 0 or lines + 1. The clamp in WinGotoXY brings it back onto the
  // line the scroll vacated.
  const int next = upward ? line - 1 : line + 1;
  if (upward ? line == 1 : line == lines) {
    const uint8_t away = vertical ? (upward ? kScrollRight : kScrollLeft)
                                  : (upward ? kScrollDown : kScrollUp);
    WinScroll(w, away, 1, 1, W, H, 1);
  }
  // Position along the line: the start for mode 0, unchanged for mode 2.
  int along;
  // Switches on d, the direction before any flip. Left-to-right at (80,10) in mode 0 goes to
  // (1,11); in mode 2 it goes to (80,11) and runs leftwards from there.
  switch (d) {
    case Dir::kLeftToRight: along = serpentine ? W : 1; break;
    case Dir::kRightToLeft: along = serpentine ? 1 : W; break;
    case Dir::kTopToBottom: along = serpentine ? H : 1; break;
    default: along = serpentine ? 1 : H; break;
  }
  if (serpentine) w.modes ^= mode::kReversed;
  if (vertical) WinGotoXY(w, next, along);
  else WinGotoXY(w, along, next);
}

// Wrapping happens as soon as the edge cell is written, not when the next glyph arrives, so in
// mode 0 a glyph in the last cell of the last line scrolls the window at once. With the cursor
// locked, each glyph lands on the same cell.
void Glyph(EmuWindow& w, uint8_t b) {
  const Dir d = DirectionOf(w.modes);
  if (w.modes & mode::kInsert) ShiftForInsert(w, d);
  WinPutCell(w, w.cursorX, w.cursorY, w.attr, b);
  if (w.cursorLock) return;
  if (!AtEdge(w, d)) {
    Advance(w, d);
    return;
  }
  switch (w.modes & mode::kWrapMask) {
    case 0: NextLine(w, d, false); break;
    case 1: TurnCorner(w, d); break;
    case 2: NextLine(w, d, true); break;
    default: break;  // no wrap: the edge cell is written again
  }
}

using Action = void (*)(EmuWindow&, uint8_t);

// The lambdas capture nothing, so they convert to plain function pointers, and they drop the byte
// the controls do not need. Glyph already has the right signature.
constexpr ByteRange<Action> kWriterRanges[] = {
    {0x00, 0x06, Glyph},
    {0x07, 0x07, [](EmuWindow& w, uint8_t) { Bell(w); }},
    {0x08, 0x08, [](EmuWindow& w, uint8_t) { Backspace(w); }},
    {0x09, 0x09, [](EmuWindow& w, uint8_t) { Tab(w); }},
    {0x0A, 0x0A, [](EmuWindow& w, uint8_t) { LineFeed(w); }},
    {0x0B, 0x0C, Glyph},
    {0x0D, 0x0D, [](EmuWindow& w, uint8_t) { CarriageReturn(w); }},
    {0x0E, 0xFF, Glyph},
};
// The writer calls its table entry without checking it, so a byte left out of the ranges has to
// stop the build.
static_assert(CoversEveryByte(kWriterRanges));
constexpr auto kWriterTable = BuildByteTable(kWriterRanges);

}  // namespace

void WriteToWindowByTable(EmuWindow& w, uint8_t b) { kWriterTable[b](w, b); }

// WinPrintRow stops before the right edge, and WriteToWindow then writes the edge cell and applies
// the wrap mode. In wrap mode 0, 200 bytes from column 1 of an 80-column window wholly on screen
// go as 79, 1, 79, 1 and 40.
void WindowWriterText(const uint8_t* text, size_t count) {
  EmuWindow& w = CurrentWindow();
  while (count > 0) {
    // Asked again on each pass because a wrap can change the direction: after a turned corner the
    // text continues byte by byte.
    size_t n = WritesRows(w) ? WinPrintRow(w, text, count) : 0;
    if (n == 0) {
      WriteToWindow(w, *text);
      n = 1;
    }
    text += n;
    count -= n;
  }
}

}  // namespace tolvan::emu
