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

enum class Next : uint8_t { kStay, kGround, kEscape, kCsi };

struct Step {
  void (*action)(uint8_t);
  Next next;
};

void Run(const Step& step, uint8_t b) {
  EmuState& s = State();
  switch (step.next) {
    case Next::kStay: break;
    case Next::kGround: s.handler = AnsiGroundState(); break;
    case Next::kEscape: s.handler = Handler::kAnsiEscape; break;
    case Next::kCsi: s.handler = Handler::kAnsiCsi; break;
  }
  step.action(b);
}

void Nothing(uint8_t) {}

// ---- Cursor and screen helpers on window 0 ----

void MoveTo(int x, int y) { WinGotoXY(Window0(), x, y); }

void ScrollUpOneLine() {
  EmuWindow& w = Window0();
  WinScroll(w, kScrollUp, 1, 1, w.width(), w.height(), 1);
}

void FillRows(int y1, int y2) {
  EmuWindow& w = Window0();
  WinFill(w, 1, y1, w.width(), y2, w.attr, 0);
}

void TabForward() {
  EmuWindow& w = Window0();
  const int limit = std::min(w.width(), kTabStopColumns);
  for (int c = w.cursorX + 1; c <= limit; ++c)
    if (State().tabStops[static_cast<size_t>(c)]) {
      MoveTo(c, w.cursorY);
      return;
    }
}

// ---- Ground ----

void Print(uint8_t b) {
  EmuWindow& w = Window0();
  WinPutCell(w, w.cursorX, w.cursorY, w.attr, b);
  if (w.cursorX < w.width()) {
    MoveTo(w.cursorX + 1, w.cursorY);
    return;
  }
  if (w.cursorY == w.height()) ScrollUpOneLine();
  MoveTo(1, w.cursorY + 1);
}

void Bell(uint8_t) { PlayNote(5, 1, 2); }

void Backspace(uint8_t) {
  EmuWindow& w = Window0();
  MoveTo(w.cursorX - 1, w.cursorY);
  WinPutCell(w, w.cursorX, w.cursorY, w.attr, ' ');
}

void LineFeed(uint8_t) {
  EmuWindow& w = Window0();
  if (w.cursorY == w.height()) ScrollUpOneLine();
  else MoveTo(w.cursorX, w.cursorY + 1);
}

void FormFeed(uint8_t) {
  EmuWindow& w = Window0();
  WinFill(w, 1, 1, w.width(), w.height(), 7, 0);
  MoveTo(1, 1);
}

void CarriageReturn(uint8_t) { MoveTo(1, Window0().cursorY); }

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
static_assert(CoversEveryByte(kGroundRanges));
constexpr auto kGroundTable = BuildByteTable(kGroundRanges);

// ---- Escape ----

void StartCsi(uint8_t) {
  State().params.fill(0);
  State().paramIndex = 1;
}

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
constexpr auto kEscapeTable = BuildCommandTable(kEscapeCommands, Step{EscOther, Next::kGround});

// ---- CSI ----

uint8_t P(int i) { return State().params[static_cast<size_t>(i - 1)]; }
int CountParam() { return std::max<int>(P(1), 1); }

void Digit(uint8_t b) {
  EmuState& s = State();
  uint8_t& p = s.params[static_cast<size_t>(s.paramIndex - 1)];
  p = static_cast<uint8_t>(p * 10 + (b - '0'));
}

void Separator(uint8_t) {
  EmuState& s = State();
  if (s.paramIndex < kAnsiParams) ++s.paramIndex;
}

void CursorUp() { MoveTo(Window0().cursorX, Window0().cursorY - CountParam()); }
void CursorDown() { MoveTo(Window0().cursorX, Window0().cursorY + CountParam()); }
void CursorForward() { MoveTo(Window0().cursorX + CountParam(), Window0().cursorY); }
void CursorBack() { MoveTo(Window0().cursorX - CountParam(), Window0().cursorY); }
void CursorPosition() { MoveTo(P(2), P(1)); }

void EraseDisplay() {
  EmuState& s = State();
  EmuWindow& w = Window0();
  int n = P(1);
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
  const int x = w.cursorX, y = w.cursorY;
  switch (P(1)) {
    case 0: WinFill(w, x, y, w.width(), y, w.attr, 0); break;
    case 1: WinFill(w, 1, y, x, y, w.attr, 0); break;
    case 2: WinFill(w, 1, y, w.width(), y, w.attr, 0); break;
    default: break;
  }
}

void ScrollPart(uint8_t direction, int x1, int y1, int x2, int y2) {
  WinScroll(Window0(), direction, x1, y1, x2, y2, CountParam());
}
void InsertLines() { ScrollPart(kScrollDown, 1, Window0().cursorY, Window0().width(), Window0().height()); }
void DeleteLines() { ScrollPart(kScrollUp, 1, Window0().cursorY, Window0().width(), Window0().height()); }
void DeleteChars() { ScrollPart(kScrollLeft, Window0().cursorX, Window0().cursorY, Window0().width(), Window0().cursorY); }
void InsertChars() { ScrollPart(kScrollRight, Window0().cursorX, Window0().cursorY, Window0().width(), Window0().cursorY); }

void Rendition() {
  EmuState& s = State();
  EmuWindow& w = Window0();
  w.attr = ApplySgr(w.attr, s.params.data(), s.paramIndex, s.reverseVideo);
}

void StatusReport() {
  if (P(1) != 6) return;
  char text[16];
  const int n = std::snprintf(text, sizeof text, "\x1b[%d;%dR", Window0().cursorY, Window0().cursorX);
  SendReply(std::string_view(text, static_cast<size_t>(n)));
}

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
    {'m', Rendition},     {'n', StatusReport},  {'s', SaveCursor},   {'u', RestoreCursor},
};
static_assert(SortedAndUnique(kFinalCommands));
constexpr auto kFinalTable = BuildCommandTable(kFinalCommands, Final{[] {}});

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

using SgrAction = void (*)(uint8_t& a, uint8_t p, bool& reverse);

constexpr uint8_t kColourMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr uint8_t SwapNibbles(uint8_t a) { return static_cast<uint8_t>((a << 4) | (a >> 4)); }
constexpr uint8_t WithForeground(uint8_t a, uint8_t colour) {
  return static_cast<uint8_t>((a & 0xF8) | colour);
}

constexpr ByteRange<SgrAction> kSgrRanges[] = {
    {0, 0, [](uint8_t& a, uint8_t, bool& rv) { rv = false; a = 7; }},
    {1, 1, [](uint8_t& a, uint8_t, bool&) { a |= 0x08; }},
    {2, 2, [](uint8_t& a, uint8_t, bool&) { a &= 0xF7; }},
    {3, 3, [](uint8_t&, uint8_t, bool&) {}},
    {4, 4, [](uint8_t& a, uint8_t, bool&) { a = WithForeground(a, 1); }},
    {5, 5, [](uint8_t& a, uint8_t, bool&) { a |= 0x80; }},
    {6, 6, [](uint8_t&, uint8_t, bool&) {}},
    {7, 7, [](uint8_t&, uint8_t, bool& rv) { rv = true; }},
    {8, 8, [](uint8_t& a, uint8_t, bool&) { a = static_cast<uint8_t>((a & 0xF0) | (a >> 4)); }},
    {9, 21, [](uint8_t&, uint8_t, bool&) {}},
    {22, 22, [](uint8_t& a, uint8_t, bool&) { a &= 0xF7; }},
    {23, 23, [](uint8_t&, uint8_t, bool&) {}},
    {24, 24, [](uint8_t& a, uint8_t, bool&) { a = WithForeground(a, 4); }},
    {25, 25, [](uint8_t& a, uint8_t, bool&) { a &= 0x7F; }},
    {26, 26, [](uint8_t&, uint8_t, bool&) {}},
    {27, 27, [](uint8_t&, uint8_t, bool& rv) { rv = false; }},
    {28, 29, [](uint8_t&, uint8_t, bool&) {}},
    {30, 37, [](uint8_t& a, uint8_t p, bool&) { a = WithForeground(a, kColourMap[p - 30]); }},
    {38, 39, [](uint8_t&, uint8_t, bool&) {}},
    {40, 47, [](uint8_t& a, uint8_t p, bool&) {
       a = static_cast<uint8_t>((a & 0x8F) | (kColourMap[p - 40] << 4));
     }},
    {48, 255, [](uint8_t&, uint8_t, bool&) {}},
};
static_assert(CoversEveryByte(kSgrRanges));
constexpr auto kSgrTable = BuildByteTable(kSgrRanges);

}  // namespace

Handler AnsiGroundState() {
  const EmuState& s = State();
  return s.ansiFallback && s.level1 ? Handler::kAvtGround : Handler::kAnsiGround;
}

uint8_t ApplySgr(uint8_t a, const uint8_t* params, int count, bool& reverseVideo) {
  for (int i = 0; i < count; ++i) {
    if (reverseVideo) a = SwapNibbles(a);
    kSgrTable[params[i]](a, params[i], reverseVideo);
    if (reverseVideo) a = SwapNibbles(a);
  }
  return a;
}

void AnsiGround(uint8_t b) {
  // Printable text is by far the most common input.
  if (b >= 0x1C) {
    Print(b);
    return;
  }
  Run(kGroundTable[b], b);
}

void AnsiEscape(uint8_t b) { Run(kEscapeTable[b], b); }

void AnsiCsi(uint8_t b) { Run(kCsiTable[b], b); }

}  // namespace tolvan::emu
