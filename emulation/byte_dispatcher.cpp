// The dispatcher every received byte of the ANSI and AVATAR terminal types
// goes through: DLE quoting while AVATAR level 1 is on, the Ctrl-V prefix
// states while it is off, then the current handler.
#include "emulation/ansi_interpreter.h"
#include "emulation/avatar_interpreter.h"
#include "emulation/emulation.h"
#include "emulation/replies.h"
#include "emulation/video_primitives.h"
#include "emulation/window_writer.h"

namespace tolvan::emu {
namespace {

constexpr uint8_t kCtrlQ = 17, kDle = 16, kCtrlV = 22, kEsc = 27, kCtrlRBracket = 29;

using HandlerProc = void (*)(uint8_t);
using HandlerTable = HandlerProc[static_cast<size_t>(Handler::kAvtEscape) + 1];
constexpr HandlerTable kHandlers = {
    AnsiGround, AnsiEscape, AnsiCsi, AvtGround, AvtCommand, AvtArgs, AvtPattern, AvtEscape,
};
// The same with every state read from its table alone.
constexpr HandlerTable kTableHandlers = {
    AnsiGroundByTable, AnsiEscape, AnsiCsi, AvtGround, AvtCommand, AvtArgs, AvtPattern, AvtEscape,
};

void Run(const HandlerTable& handlers, uint8_t b) { handlers[static_cast<size_t>(State().handler)](b); }

void Dispatch(const HandlerTable& handlers, uint8_t b) {
  EmuState& s = State();
  if (s.level1) {
    if (s.dleQuoting) {
      if (b == kDle) {
        s.dlePending = true;
        return;
      }
      if (s.dlePending) {
        s.dlePending = false;
        b &= 0x3F;
      }
    }
    Run(handlers, b);
    return;
  }
  switch (s.prefix) {
    case Prefix::kNone:
      if (b == kCtrlV) s.prefix = Prefix::kCtrlV;
      else Run(handlers, b);
      return;
    case Prefix::kCtrlV:
      if (b == kCtrlQ) {
        s.prefix = Prefix::kCtrlVCtrlQ;
      } else if (b == kCtrlRBracket) {
        s.level1 = true;
        s.prefix = Prefix::kNone;
        s.handler = Handler::kAvtGround;
      } else {
        s.prefix = Prefix::kNone;
        Run(handlers, kCtrlV);
        Run(handlers, b);
      }
      return;
    case Prefix::kCtrlVCtrlQ:
      if (b == kCtrlQ) SendIdentification();
      s.prefix = Prefix::kNone;
      return;
  }
}

}  // namespace

void FeedByte(uint8_t b) { Dispatch(kHandlers, b); }

void FeedByteByTables(uint8_t b) { Dispatch(kTableHandlers, b); }

}  // namespace tolvan::emu

// The entry for every received byte. The bytes that make up most of real
// screens (text in the ground states, ESC [, SGR parameters and the final
// "m") take a short path here to the same actions their table entries name;
// everything else goes through the dispatcher and the handler tables.
void tolvan::EmuFeedByte(uint8_t b) {
  using namespace emu;
  EmuState& s = State();
  // The byte reaches the handler unchanged: no DLE or Ctrl-V prefix pending.
  const bool plain = s.level1 ? !s.dlePending : s.prefix == Prefix::kNone;
  if (plain) {
    switch (s.handler) {
      case Handler::kAnsiGround:
        if (b >= 0x1C) return AnsiPrint(b);
        if (b == kEsc) {
          s.handler = Handler::kAnsiEscape;
          return;
        }
        break;
      case Handler::kAnsiEscape:
        if (b == '[') {
          s.handler = Handler::kAnsiCsi;
          return AnsiStartCsi();
        }
        break;
      case Handler::kAnsiCsi:
        if (static_cast<uint8_t>(b - '0') < 10) return AnsiDigit(b);
        if (b == ';') return AnsiSeparator();
        if (b == 'm') {
          s.handler = AnsiGroundState();
          return AnsiSelectRendition();
        }
        break;
      case Handler::kAvtGround:
        if (b >= 28) return WindowWriter(b);
        break;
      default:
        break;
    }
  }
  FeedByte(b);
}

void tolvan::EmuPrintText(const uint8_t* text, size_t count) {
  if (emu::State().handler == emu::Handler::kAnsiGround) emu::AnsiPrintText(text, count);
  else emu::WindowWriterText(text, count);
}

size_t tolvan::EmuTextRowRoom(bool tty) {
  using namespace emu;
  const EmuState& s = State();
  const bool ansi = !tty && s.handler == Handler::kAnsiGround;
  const EmuWindow& w = ansi ? Window0() : CurrentWindow();
  if (!w.cursorOwner || s.hooks.gotoXY != VideoGotoXY) return 0;
  if (!ansi && !WritesRows(w)) return 0;
  return WinRowRoom(w);
}
