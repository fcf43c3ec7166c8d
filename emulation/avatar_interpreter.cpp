// The AVATAR interpreter. The ground state is a byte table; the command byte
// after Ctrl-V selects an entry of a sorted command table giving its number
// of argument bytes and its action, which runs when the last argument has
// arrived.
#include "emulation/avatar_interpreter.h"

#include "emulation/avatar_repeat.h"
#include "emulation/byte_table.h"
#include "emulation/emulation.h"
#include "emulation/replies.h"
#include "emulation/tone_player.h"
#include "emulation/window_ops.h"
#include "emulation/window_writer.h"

namespace tolvan::emu {
namespace {

constexpr uint8_t kCtrlQ = 17, kCtrlV = 22, kCtrlY = 25, kEsc = 27;

EmuWindow& W() { return CurrentWindow(); }
int X() { return W().cursorX; }
int Y() { return W().cursorY; }

void MoveTo(int x, int y) { WinGotoXY(W(), x, y); }

// Bits outside mask keep their state. value is not masked itself, so it must lie within mask: a
// wrap mode of 2 goes with kWrapMask, and a stray higher bit would switch on another mode.
void SetModeBits(uint8_t mask, uint8_t value) {
  W().modes = static_cast<uint8_t>((W().modes & ~mask) | value);
}

// ---- Ground ----

void ClearWindow(uint8_t) {
  WinClear(W(), W().clearAttr, 0);
  MoveTo(1, 1);
  SetModeBits(mode::kInsert, 0);
}

void StartCommand(uint8_t) { State().handler = Handler::kAvtCommand; }

// Borrows the argument collector of the Ctrl-V commands. The introducer is what makes AvtArgs run
// CharRepeat when both bytes are in, whatever number an earlier command left in s.command.
void StartCharRepeat(uint8_t) {
  EmuState& s = State();
  s.introducer = kCtrlY;
  s.argsExpected = 2;
  s.argsReceived = 0;
  s.handler = Handler::kAvtArgs;
}

// The full ANSI interpreter takes over only outside pattern repeats. With nesting above 0, or with
// the fallback off, the restricted escape state applies, which knows just one sequence.
void StartEscape(uint8_t) {
  EmuState& s = State();
  if (s.ansiFallback && s.nesting == 0) {
    s.handler = Handler::kAnsiEscape;
  } else {
    s.escapeLast = 0;
    s.handler = Handler::kAvtEscape;
  }
}

using GroundAction = void (*)(uint8_t);
constexpr ByteRange<GroundAction> kGroundRanges[] = {
    {0, 11, WindowWriter},
    {12, 12, ClearWindow},
    {13, 21, WindowWriter},
    {22, 22, StartCommand},
    {23, 24, WindowWriter},
    {25, 25, StartCharRepeat},
    {26, 26, WindowWriter},
    {27, 27, StartEscape},
    {28, 255, WindowWriter},
};
// A gap in the ranges would leave a null function pointer in the table, called as soon as that
// byte arrived; this turns it into a compile error.
static_assert(CoversEveryByte(kGroundRanges));
constexpr auto kGroundTable = BuildByteTable(kGroundRanges);

// ---- Helpers for the commands ----

using Dir = Direction;

// The box from the cursor to the end of its line in direction d; false for
// bottom-to-top, where these commands do nothing.
bool ToEndOfLine(Dir d, int& x1, int& y1, int& x2, int& y2) {
  // The cursor cell belongs to the box in every direction. With the cursor at column 30 of an
  // 80-column window, left-to-right gives columns 30 to 80 and right-to-left 1 to 30.
  const int x = X(), y = Y();
  switch (d) {
    case Dir::kLeftToRight: x1 = x, y1 = y, x2 = W().width(), y2 = y; return true;
    case Dir::kRightToLeft: x1 = 1, y1 = y, x2 = x, y2 = y; return true;
    case Dir::kTopToBottom: x1 = x, y1 = y, x2 = x, y2 = W().height(); return true;
    case Dir::kBottomToTop: return false;
  }
  return false;
}

void ClearToEndOfLine() {
  int x1, y1, x2, y2;
  if (ToEndOfLine(DirectionOf(W().modes), x1, y1, x2, y2)) WinFill(W(), x1, y1, x2, y2, W().attr, ' ');
}

void RecolourLine(uint8_t attr, bool towardsStart) {
  // Flipping the reversed bit turns the writing direction round, so the same helper yields the
  // part from the line's start up to the cursor.
  const uint8_t modes = towardsStart ? (W().modes ^ mode::kReversed) : W().modes;
  int x1, y1, x2, y2;
  if (ToEndOfLine(DirectionOf(modes), x1, y1, x2, y2)) WinRecolour(W(), x1, y1, x2, y2, attr);
}

// The scrolled box starts one cell past the cursor in the writing direction and runs to the
// window's edge, so the character under the cursor stays and its neighbour is overwritten.
void DeleteNextChar() {
  const int x = X(), y = Y(), w = W().width(), h = W().height();
  switch (DirectionOf(W().modes)) {
    case Dir::kLeftToRight: WinScroll(W(), kScrollLeft, x + 1, y, w, y, 1); break;
    case Dir::kTopToBottom: WinScroll(W(), kScrollUp, x, y + 1, x, h, 1); break;
    case Dir::kRightToLeft: WinScroll(W(), kScrollRight, 1, y, x - 1, y, 1); break;
    case Dir::kBottomToTop: WinScroll(W(), kScrollDown, x, 1, x, y - 1, 1); break;
  }
}

void InsertLine(bool vertical) {
  const int x = X(), y = Y(), w = W().width(), h = W().height();
  if (vertical) WinScroll(W(), kScrollRight, x, 1, w - 1, h, 1);
  else WinScroll(W(), kScrollDown, 1, y, w, h - 1, 1);
}

void DeleteLineAfter(bool vertical) {
  const int x = X(), y = Y(), w = W().width(), h = W().height();
  if (vertical) WinScroll(W(), kScrollLeft, x + 1, 1, w, h, 1);
  else WinScroll(W(), kScrollUp, 1, y + 1, w, h, 1);
}

bool Vertical() { return W().modes & mode::kVertical; }

// args: lines, top, left, bottom, right
void ScrollBox(uint8_t direction, const uint8_t* a) {
  WinScroll(W(), direction, a[2], a[1], a[4], a[3], a[0]);
}

void DefineWindow(const uint8_t* a) {
  const uint8_t n = a[0], attr = a[1], top = a[2], left = a[3], bottom = a[4], right = a[5];
  // Window 0 is the screen; a window with no cells is not a window.
  if (n == 0 || left == 0 || top == 0 || right < left || bottom < top) return;
  EmuState& s = State();
  EmuWindow& w = s.windows[n];
  // Taken before the edges change, because the conversion depends on the old ones. The current
  // window's cursor thus keeps its place on the screen: column 30 of a window starting at 1
  // becomes column 10 when the new left edge is 21.
  const int screenX = ScreenX(w, w.cursorX), screenY = ScreenY(w, w.cursorY);
  w.left = left, w.top = top, w.right = right, w.bottom = bottom;
  w.attr = w.clearAttr = attr;
  if (n == s.current) {
    WinGotoXY(w, screenX - left + 1, screenY - top + 1);
  } else {
    w.cursorX = w.cursorY = 1;
  }
}

void SwitchWindow(const uint8_t* a) {
  EmuState& s = State();
  const uint8_t n = a[0];
  WinTakeCursor(s.windows[n]);
  // Without the test, switching to the window already in use would clear its own cursorOwner.
  // s.current must still name the old window here, so it changes last.
  if (n != s.current) s.windows[s.current].cursorOwner = 0;
  s.current = n;
}

void WriteScreenCell(const uint8_t* a) {  // char, attr, row, column
  if (OnScreen(a[3], a[2])) State().hooks.writeCell(a[3], a[2], a[1], a[0]);
}

// The answer is six bytes in all cases; a position off the screen is echoed back with attribute 0
// and character 0.
void QueryScreenCell(const uint8_t* a) {  // row, column
  uint8_t attr = 0, ch = 0;
  if (OnScreen(a[1], a[0])) State().hooks.readCell(a[1], a[0], attr, ch);
  const char reply[6] = {0x16, 0x21, static_cast<char>(a[0]), static_cast<char>(a[1]),
                         static_cast<char>(attr), static_cast<char>(ch)};
  // The length is passed explicitly since the attribute or character may be zero, which would end
  // a C string early.
  SendReply(std::string_view(reply, sizeof reply));
}

void Pause(const uint8_t* a) {
  // A zero byte asks for 36000 tenths, one hour; other values are tenths as they stand. The
  // limiter may cut this down, to nothing if need be, and then the hook is not called.
  const uint16_t tenths = LimitRepeatPause(a[0] == 0 ? 36000 : a[0]);
  if (tenths > 0) State().hooks.pause(tenths);
}

void CursorStyleCommand(const uint8_t* a) {
  switch (a[0]) {
    case 1: SetCursorStyle(W(), CursorStyle::kNormal); break;
    case 2: SetCursorStyle(W(), CursorStyle::kHidden); break;
    case 3: SetCursorStyle(W(), CursorStyle::kBlock); break;
    default: ReapplyCursorStyle(W()); break;
  }
}

void DleCommand(const uint8_t* a) {
  // Only the low five bits count, so the letters R (0x52) and C (0x43) work as well as the control
  // codes 0x12 and 0x03. Other values leave quoting as it is.
  const uint8_t v = a[0] & 0x1F;
  if (v == 0x12) State().dleQuoting = false;
  else if (v == 0x03) State().dleQuoting = true;
}

// Runs after AvtCommand has set the AVATAR ground state, so the handler chosen here stands. From
// the next byte on, the dispatcher watches for the Ctrl-V prefix itself.
void LevelOneOff() {
  EmuState& s = State();
  s.level1 = false;
  s.introducer = s.command = 0;
  s.args.fill(0);
  s.argsExpected = s.argsReceived = 0;
  s.handler = Handler::kAnsiGround;
}

// ---- The command table ----

struct Command {
  uint8_t args;
  void (*run)(const uint8_t* a);
};

// The lambdas capture nothing, which lets them convert to plain function pointers in a constexpr
// table; a body can use only its argument bytes and global state.
#define NOARGS(body) Command{0, [](const uint8_t*) { body; }}
#define ARGS(n, body) Command{n, [](const uint8_t* a) { (void)a; body; }}

// Box sizes count the cursor cell, hence the - 1: ten columns from column 5 end at 14. The fill
// commands use the cursor position first and set the window's attribute afterwards.
constexpr ByteCommand<Command> kCommands[] = {
    {1, ARGS(1, W().attr = a[0] & 0x7F)},
    {2, NOARGS(W().attr |= 0x80)},
    {3, NOARGS(MoveTo(X(), Y() - 1))},
    {4, NOARGS(MoveTo(X(), Y() + 1))},
    {5, NOARGS(MoveTo(X() - 1, Y()))},
    {6, NOARGS(MoveTo(X() + 1, Y()))},
    {7, NOARGS(ClearToEndOfLine())},
    {8, ARGS(2, MoveTo(a[1], a[0]))},
    {9, NOARGS(SetModeBits(mode::kInsert, mode::kInsert))},
    {10, ARGS(5, ScrollBox(kScrollUp, a))},
    {11, ARGS(5, ScrollBox(kScrollDown, a))},
    {12, ARGS(3, WinFill(W(), X(), Y(), X() + a[2] - 1, Y() + a[1] - 1, a[0], ' '); W().attr = a[0])},
    {13, ARGS(4, WinFill(W(), X(), Y(), X() + a[3] - 1, Y() + a[2] - 1, a[0], a[1]); W().attr = a[0])},
    {14, NOARGS(DeleteNextChar())},
    {15, NOARGS(SetModeBits(mode::kWrapMask, 1))},
    {17, ARGS(1, if (a[0] == kCtrlQ) SendIdentification())},
    {18, NOARGS(EmuReset(kScreenColumns, kScreenRows))},
    {19, ARGS(3, PlayNote(a[0], a[1], a[2]))},
    {20, ARGS(1, WinRecolour(W(), X(), Y(), X(), Y(), a[0]))},
    {21, ARGS(2, const EmuWindow& t = State().windows[a[0]];
                 WinRecolour(t, 1, 1, t.width(), t.height(), a[1]))},
    {22, ARGS(6, DefineWindow(a))},
    {23, ARGS(1, SwitchWindow(a))},
    {24, NOARGS(if (!InRepeatExpansion()) State().hooks.flushKeyboard())},
    {25, ARGS(1, StartPattern(a[0]))},
    {28, NOARGS(LevelOneOff())},
    {30, NOARGS(SetModeBits(mode::kVertical, mode::kVertical))},
    {31, NOARGS(SetModeBits(mode::kVertical, 0))},
    {33, ARGS(4, WriteScreenCell(a))},
    {34, NOARGS(SetModeBits(mode::kWrapMask, 3))},
    {35, NOARGS(SetModeBits(mode::kWrapMask, 2))},
    {36, NOARGS(SetModeBits(mode::kWrapMask, 0))},
    {37, NOARGS(SetModeBits(mode::kReversedLines, mode::kReversedLines))},
    {38, NOARGS(SetModeBits(mode::kReversedLines, 0))},
    {39, ARGS(1, CursorStyleCommand(a))},
    {40, NOARGS(SetModeBits(mode::kReversed, 0))},
    {41, NOARGS(SetModeBits(mode::kReversed, mode::kReversed))},
    {42, ARGS(1, Pause(a))},
    {43, NOARGS(InsertLine(Vertical()))},
    {44, NOARGS(InsertLine(!Vertical()))},
    {45, NOARGS(DeleteLineAfter(Vertical()))},
    {46, NOARGS(DeleteLineAfter(!Vertical()))},
    {47, ARGS(1, if (a[0] == '[') W().cursorLock = 1; else if (a[0] == ']') W().cursorLock = 0)},
    {48, ARGS(1, RecolourLine(a[0], false))},
    {49, ARGS(1, RecolourLine(a[0], true))},
    {58, ARGS(1, SendReply(std::string_view("\x16:0", 3)))},
    {60, ARGS(5, ScrollBox(kScrollLeft, a))},
    {61, ARGS(1, DleCommand(a))},
    {62, ARGS(5, ScrollBox(kScrollRight, a))},
    {63, ARGS(2, QueryScreenCell(a))},
};
#undef NOARGS
#undef ARGS
// The built table is indexed directly, so a duplicate number would silently replace the earlier
// entry.
static_assert(SortedAndUnique(kCommands));
// Unknown command bytes take no arguments and do nothing, so the byte after them is ordinary
// ground input again.
constexpr auto kCommandTable = BuildCommandTable(kCommands, Command{0, [](const uint8_t*) {}});
// AvtArgs stores at most kCommandArgs bytes; a command declaring more would run without its last
// ones.
static_assert([] {
  for (const auto& c : kCommands)
    if (c.entry.args > kCommandArgs) return false;
  return true;
}());

}  // namespace

void AvtGround(uint8_t b) {
  if (b >= 28) {
    WindowWriter(b);
    return;
  }
  kGroundTable[b](b);
}

void AvtCommand(uint8_t c) {
  EmuState& s = State();
  // Set before the action runs, because some actions choose another state themselves, as
  // LevelOneOff does.
  s.handler = Handler::kAvtGround;
  // Insert mode ends with any command, known or not, except window definition, window switch and
  // pattern repeat. The clearing comes before the action so that command 9 can switch it on again.
  if (c != 22 && c != 23 && c != 25) SetModeBits(mode::kInsert, 0);
  const Command& cmd = kCommandTable[c];
  if (cmd.args == 0) {
    cmd.run(s.args.data());
    return;
  }
  s.introducer = kCtrlV;
  s.command = c;
  s.argsExpected = cmd.args;
  s.argsReceived = 0;
  s.handler = Handler::kAvtArgs;
}

// Counts argsExpected down while argsReceived moves up through the buffer. For command 8, bytes 10
// and 40 land in args[0] and args[1], and the second one triggers the move to column 40, row 10.
void AvtArgs(uint8_t b) {
  EmuState& s = State();
  if (s.argsReceived < kCommandArgs) s.args[s.argsReceived++] = b;
  if (s.argsExpected > 0) --s.argsExpected;
  if (s.argsExpected > 0) return;
  // Must precede the action: StartPattern switches to kAvtPattern to collect the pattern, and a
  // later assignment here would undo that.
  s.handler = Handler::kAvtGround;
  if (s.introducer == kCtrlY) CharRepeat(s.args.data());
  else kCommandTable[s.command].run(s.args.data());
}

// Recognises ESC [ 2 J alone, with escapeLast holding the last byte matched.
void AvtEscape(uint8_t b) {
  EmuState& s = State();
  if (s.escapeLast == 0 && b == '[') {
    s.escapeLast = '[';
    return;
  }
  if (s.escapeLast == '[' && b == '2') {
    s.escapeLast = '2';
    return;
  }
  s.handler = Handler::kAvtGround;
  if (s.escapeLast == '2' && b == 'J') {
    WinClear(W(), W().attr, 0);
    return;
  }
  // Nothing was shown while matching, so the withheld bytes are written now: ESC [ 2 5 yields all
  // four characters. The mismatching byte is written too, not interpreted, so a Ctrl-V here starts
  // no command.
  WindowWriter(kEsc);
  if (s.escapeLast != 0) WindowWriter('[');
  if (s.escapeLast == '2') WindowWriter('2');
  WindowWriter(b);
}

}  // namespace tolvan::emu
