// The ANSI interpreter. Every state is a byte table of {action, next state};
// the next state is set before the action runs, so an action may still
// choose another (a CSI final byte, for one, acts after the return to the
// ground state). The CSI final bytes and the SGR parameters are tables too.
#include "emulation/ansi_interpreter.h"

#include <algorithm>
#include <cstdio>

#include "emulation/byte_table.h"
#include "emulation/replies.h"
#include "emulation/tone_player.h"
#include "emulation/window_ops.h"

namespace tolvan::emu {
namespace {

// What Run does with the handler; kStay leaves it alone. The values index kNextHandler, so the two
// must keep the same order.
enum class Next : uint8_t { kStay, kGround, kEscape, kCsi };

struct Step {
  void (*action)(uint8_t);
  Next next;
};

// The first two entries only fill their places: Run deals with kStay and kGround itself, as the
// ground state depends on the current settings.
constexpr Handler kNextHandler[] = {Handler::kAnsiGround, Handler::kAnsiGround, Handler::kAnsiEscape,
                                     Handler::kAnsiCsi};

void Run(const Step& step, uint8_t b) {
  if (step.next == Next::kGround) State().handler = AnsiGroundState();
  else if (step.next != Next::kStay) State().handler = kNextHandler[static_cast<size_t>(step.next)];
  // Because the handler is set already, an action that calls Run again has the last word: for ESC
  // ESC, EscOther runs the ground step of the second ESC, which selects the escape state once
  // more.
  step.action(b);
}

void Nothing(uint8_t) {}

// ---- Cursor and screen helpers on window 0 ----

void MoveTo(int x, int y) { WinGotoXY(Window0(), x, y); }

void ScrollUpOneLine() {
  EmuWindow& w = Window0();
  WinScroll(w, kScrollUp, 1, 1, w.width(), w.height(), 1);
}

// Whole rows, y1 and y2 included, in the current attribute.
void FillRows(int y1, int y2) {
  EmuWindow& w = Window0();
  WinFill(w, 1, y1, w.width(), y2, w.attr, 0);
}

void TabForward() {
  EmuWindow& w = Window0();
  // Stops are indexed by column from 1, and columns past kTabStopColumns have none. With no stop
  // ahead the cursor stays where it is.
  const int limit = std::min(w.width(), kTabStopColumns);
  for (int c = w.cursorX + 1; c <= limit; ++c)
    if (State().tabStops[static_cast<size_t>(c)]) {
      MoveTo(c, w.cursorY);
      return;
    }
}

// ---- Ground ----

void Print(uint8_t b) { AnsiPrint(b); }

void Bell(uint8_t) { PlayNote(5, 1, 2); }

void Backspace(uint8_t) {
  EmuWindow& w = Window0();
  MoveTo(w.cursorX - 1, w.cursorY);
  // Reads the cursor again after the move, so the cell blanked is the one the cursor ended up on.
  WinPutCell(w, w.cursorX, w.cursorY, w.attr, ' ');
}

void LineFeed(uint8_t) {
  EmuWindow& w = Window0();
  if (w.cursorY == w.height()) ScrollUpOneLine();
  else MoveTo(w.cursorX, w.cursorY + 1);
}

void FormFeed(uint8_t) {
  EmuWindow& w = Window0();
  // Clears with attribute 7, not the current one, and leaves w.attr as it was for the text that
  // follows.
  WinFill(w, 1, 1, w.width(), w.height(), 7, 0);
  MoveTo(1, 1);
}

void CarriageReturn(uint8_t) { MoveTo(1, Window0().cursorY); }

// AnsiGround prints bytes from 0x1C up without looking here, but AnsiGroundByTable and EscOther
// index the table with every byte, so the ranges must run to 0xFF.
constexpr ByteRange<Step> kGroundRanges[] = {
    {0x00, 0x06, {Print, Next::kStay}},
    {0x07, 0x07, {Bell, Next::kStay}},
    {0x08, 0x08, {Backspace, Next::kStay}},
    {0x09, 0x09, {[](uint8_t) { TabForward(); }, Next::kStay}},
    {0x0A, 0x0A, {LineFeed, Next::kStay}},
    {0x0B, 0x0B, {Print, Next::kStay}},
    {0x0C, 0x0C, {FormFeed, Next::kStay}},
    {0x0D, 0x0D, {CarriageReturn, Next::kStay}},
    {0x0E, 0x1A, {Print, Next::kStay}},
    {0x1B, 0x1B, {Nothing, Next::kEscape}},
    {0x1C, 0xFF, {Print, Next::kStay}},
};
// A byte left out of the ranges stops the build here instead of reaching Run without a step of its
// own.
static_assert(CoversEveryByte(kGroundRanges));
constexpr auto kGroundTable = BuildByteTable(kGroundRanges);

// ---- Escape ----

void StartCsi(uint8_t) { AnsiStartCsi(); }

void EscIndex(uint8_t) {
  EmuWindow& w = Window0();
  if (w.cursorY + 1 > w.height()) ScrollUpOneLine();
  else MoveTo(w.cursorX, w.cursorY + 1);
}

void EscNextLine(uint8_t) {
  EmuWindow& w = Window0();
  if (w.cursorY == w.height()) ScrollUpOneLine();
  else MoveTo(1, w.cursorY + 1);
}

void EscSetTab(uint8_t) {
  const int x = Window0().cursorX;
  // Keeps the index within the columns that can hold a stop; further right the sequence has no
  // effect.
  if (x <= kTabStopColumns) State().tabStops[static_cast<size_t>(x)] = true;
}

void EscReverseIndex(uint8_t) {
  EmuWindow& w = Window0();
  if (w.cursorY == 1) WinScroll(w, kScrollDown, 1, 1, w.width(), w.height(), 1);
  else MoveTo(w.cursorX, w.cursorY - 1);
}

// An unrecognised byte after ESC: ESC is dropped and the byte handled as in
// the ground state.
void EscOther(uint8_t b) { Run(kGroundTable[b], b); }

constexpr ByteCommand<Step> kEscapeCommands[] = {
    {'A', {[](uint8_t) { MoveTo(Window0().cursorX, Window0().cursorY - 1); }, Next::kGround}},
    {'B', {[](uint8_t) { MoveTo(Window0().cursorX, Window0().cursorY + 1); }, Next::kGround}},
    {'C', {[](uint8_t) { MoveTo(Window0().cursorX + 1, Window0().cursorY); }, Next::kGround}},
    {'D', {EscIndex, Next::kGround}},
    {'E', {EscNextLine, Next::kGround}},
    {'H', {EscSetTab, Next::kGround}},
    {'I', {[](uint8_t) { TabForward(); }, Next::kGround}},
    {'M', {EscReverseIndex, Next::kGround}},
    {'Z', {[](uint8_t) { SendIdentification(); }, Next::kGround}},
    {'[', {StartCsi, Next::kCsi}},
};
static_assert(SortedAndUnique(kEscapeCommands));
// Bytes not listed go to EscOther. Its step returns to ground first, so a printable byte leaves
// the interpreter there.
constexpr auto kEscapeTable = BuildCommandTable(kEscapeCommands, Step{EscOther, Next::kGround});

// ---- CSI ----

uint8_t P(int i) { return State().params[static_cast<size_t>(i - 1)]; }
// A count of 0 means 1, so CSI 0 A moves up one row just as CSI 1 A does.
int CountParam() { return std::max<int>(P(1), 1); }

void Digit(uint8_t b) { AnsiDigit(b); }

void Separator(uint8_t) { AnsiSeparator(); }

void CursorUp() { MoveTo(Window0().cursorX, Window0().cursorY - CountParam()); }
void CursorDown() { MoveTo(Window0().cursorX, Window0().cursorY + CountParam()); }
void CursorForward() { MoveTo(Window0().cursorX + CountParam(), Window0().cursorY); }
void CursorBack() { MoveTo(Window0().cursorX - CountParam(), Window0().cursorY); }
// The row comes first in the sequence: CSI 5;10H goes to column 10 of row 5.
void CursorPosition() { MoveTo(P(2), P(1)); }

void EraseDisplay() {
  EmuState& s = State();
  EmuWindow& w = Window0();
  int n = P(1);
  // In this mode a paramIndex of 1 clears the whole screen, whatever P(1) holds. Values other than
  // 0, 1 and 2 otherwise clear nothing.
  if (s.ansiBbs && s.paramIndex == 1) n = 2;
  if (n == 2) {
    FillRows(1, w.height());
    if (s.ansiBbs) MoveTo(1, 1);
  } else if (n == 0) {
    FillRows(w.cursorY, w.height());
  } else if (n == 1) {
    FillRows(1, w.cursorY);
  }
}

void EraseLine() {
  EmuWindow& w = Window0();
  // The cursor's own cell is cleared in each case: at column 10 of 80, 0 clears 10 to 80 and 1
  // clears 1 to 10.
  const int x = w.cursorX, y = w.cursorY;
  switch (P(1)) {
    case 0: WinFill(w, x, y, w.width(), y, w.attr, 0); break;
    case 1: WinFill(w, 1, y, x, y, w.attr, 0); break;
    case 2: WinFill(w, 1, y, w.width(), y, w.attr, 0); break;
    default: break;
  }
}

// Inserting and deleting are scrolls of the part from the cursor on. For lines it runs down to the
// last row, for characters to the right edge of the cursor's row; the rest of the window is not
// touched.
void ScrollPart(uint8_t direction, int x1, int y1, int x2, int y2) {
  WinScroll(Window0(), direction, x1, y1, x2, y2, CountParam());
}
void InsertLines() { ScrollPart(kScrollDown, 1, Window0().cursorY, Window0().width(), Window0().height()); }
void DeleteLines() { ScrollPart(kScrollUp, 1, Window0().cursorY, Window0().width(), Window0().height()); }
void DeleteChars() { ScrollPart(kScrollLeft, Window0().cursorX, Window0().cursorY, Window0().width(), Window0().cursorY); }
void InsertChars() { ScrollPart(kScrollRight, Window0().cursorX, Window0().cursorY, Window0().width(), Window0().cursorY); }


void StatusReport() {
  if (P(1) != 6) return;
  char text[16];
  // The row goes first, as in CursorPosition: column 80 of row 24 is reported as ESC [24;80R.
  const int n = std::snprintf(text, sizeof text, "\x1b[%d;%dR", Window0().cursorY, Window0().cursorX);
  SendReply(std::string_view(text, static_cast<size_t>(n)));
}

// Keeps the position alone, not the attribute, in a single slot that the next save overwrites.
void SaveCursor() {
  State().savedX = Window0().cursorX;
  State().savedY = Window0().cursorY;
}
void RestoreCursor() { MoveTo(State().savedX, State().savedY); }

using Final = void (*)();
constexpr ByteCommand<Final> kFinalCommands[] = {
    {'@', InsertChars},   {'A', CursorUp},      {'B', CursorDown},   {'C', CursorForward},
    {'D', CursorBack},    {'H', CursorPosition}, {'J', EraseDisplay}, {'K', EraseLine},
    {'L', InsertLines},   {'M', DeleteLines},   {'P', DeleteChars},  {'f', CursorPosition},
    {'m', AnsiSelectRendition},     {'n', StatusReport},  {'s', SaveCursor},   {'u', RestoreCursor},
};
static_assert(SortedAndUnique(kFinalCommands));
// A final byte without a command does nothing, but the sequence has ended all the same.
constexpr auto kFinalTable = BuildCommandTable(kFinalCommands, Final{[] {}});

// Anything but a digit or ';' ends the sequence, control bytes included. In ESC [?7h the '?' is
// the final byte, has no command, and "7h" is then printed as text.
constexpr ByteRange<Step> kCsiRanges[] = {
    {0x00, '0' - 1, {[](uint8_t b) { kFinalTable[b](); }, Next::kGround}},
    {'0', '9', {Digit, Next::kStay}},
    {':', ':', {[](uint8_t b) { kFinalTable[b](); }, Next::kGround}},
    {';', ';', {Separator, Next::kStay}},
    {'<', 0xFF, {[](uint8_t b) { kFinalTable[b](); }, Next::kGround}},
};
static_assert(CoversEveryByte(kCsiRanges));
constexpr auto kCsiTable = BuildByteTable(kCsiRanges);

// ---- SGR ----

// Every rendition is a = (a AND keep) OR set, possibly with a change of the
// reverse-video flag; 8 (conceal) copies the background into the foreground.
struct Rendition {
  uint8_t keep = 0xFF, set = 0;
  int8_t reverse = -1;  // -1 unchanged, else the new flag
  bool conceal = false;
};

// From the ANSI colour order to that of the PC attribute, where red and blue change places: 1
// (red) becomes 4 and 4 (blue) becomes 1.
constexpr uint8_t kColourMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr uint8_t SwapNibbles(uint8_t a) { return static_cast<uint8_t>((a << 4) | (a >> 4)); }

constexpr ByteTable<Rendition> BuildRenditions() {
  // Parameters not set below keep the defaults of Rendition and so change nothing.
  ByteTable<Rendition> t{};
  t[0] = {0x00, 0x07, 0, false};
  t[1] = {0xFF, 0x08};
  t[2] = t[22] = {0xF7, 0x00};
  t[4] = {0xF8, 0x01};
  t[5] = {0xFF, 0x80};
  t[7] = {0xFF, 0x00, 1, false};
  t[8] = {0xFF, 0x00, -1, true};
  t[24] = {0xF8, 0x04};
  t[25] = {0x7F, 0x00};
  t[27] = {0xFF, 0x00, 0, false};
  // A foreground colour replaces the low three bits and keeps the intensity bit; a background
  // colour replaces bits 4 to 6 and keeps bit 7. 31 turns 0x07 into 0x04, and 44 turns it into
  // 0x17.
  for (int c = 0; c < 8; ++c) {
    t[30 + c] = {0xF8, kColourMap[c]};
    t[40 + c] = {0x8F, static_cast<uint8_t>(kColourMap[c] << 4)};
  }
  return t;
}
constexpr auto kRenditions = BuildRenditions();

}  // namespace

void AnsiPrintAtRightEdge() {
  EmuWindow& w = Window0();
  if (w.cursorY == w.height()) ScrollUpOneLine();
  MoveTo(1, w.cursorY + 1);
}

// Each row's text left of the right edge at once, the byte at the edge
// (or every byte where WinPrintRow takes none) through AnsiPrint.
void AnsiPrintText(const uint8_t* text, size_t count) {
  EmuWindow& w = Window0();
  while (count > 0) {
    size_t n = WinPrintRow(w, text, count);
    if (n == 0) {
      AnsiPrint(*text);
      // Counting the byte just printed guarantees that the loop moves on even when WinPrintRow
      // takes nothing.
      n = 1;
    }
    text += n;
    count -= n;
  }
}

void AnsiSelectRendition() {
  EmuState& s = State();
  EmuWindow& w = Window0();
  // The reverse flag goes in by reference, so a change made by this sequence holds for later ones.
  w.attr = ApplySgr(w.attr, s.params.data(), s.paramIndex, s.reverseVideo);
}

Handler AnsiGroundState() {
  const EmuState& s = State();
  // Sequences started from the AVATAR side return there, which is why the ground state is looked
  // up and not fixed in the tables.
  return s.ansiFallback && s.level1 ? Handler::kAvtGround : Handler::kAnsiGround;
}

uint8_t ApplySgr(uint8_t a, const uint8_t* params, int count, bool& reverseVideo) {
  for (int i = 0; i < count; ++i) {
    const Rendition& r = kRenditions[params[i]];
    // While reverse is on, the attribute is stored swapped, so it is swapped back, changed and
    // swapped again. From 0x07, 7 gives 0x70; 31 then goes through 0x07 and 0x04 to 0x40, and 27
    // ends at 0x04.
    if (reverseVideo) a = SwapNibbles(a);
    a = static_cast<uint8_t>((a & r.keep) | r.set);
    // The background nibble is copied down: 0x17 becomes 0x11.
    if (r.conceal) a = static_cast<uint8_t>((a & 0xF0) | (a >> 4));
    if (r.reverse >= 0) reverseVideo = r.reverse;
    if (reverseVideo) a = SwapNibbles(a);
  }
  return a;
}

void AnsiGround(uint8_t b) {
  // The table would print these bytes and stay in the state too; this saves the lookup for
  // ordinary text.
  if (b >= 0x1C) {
    AnsiPrint(b);
    return;
  }
  Run(kGroundTable[b], b);
}

void AnsiGroundByTable(uint8_t b) { Run(kGroundTable[b], b); }

void AnsiEscape(uint8_t b) { Run(kEscapeTable[b], b); }

void AnsiCsi(uint8_t b) { Run(kCsiTable[b], b); }

}  // namespace tolvan::emu
