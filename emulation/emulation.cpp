// Entry points of the emulation and its process-wide state.
#include "emulation/emulation.h"

#include <cstring>

#include "emulation/avatar_interpreter.h"
#include "emulation/emu_state.h"
#include "emulation/multitasker.h"
#include "emulation/tone_player.h"
#include "emulation/window_ops.h"
#include "emulation/window_writer.h"
#include "platform/bios.h"
#include "platform/keyboard.h"
#include "platform/machine.h"

namespace tolvan {

namespace emu {
namespace {

// Sets up and resets the process-wide EmuState, and passes plain text straight to the window
// writer. StartAfresh and EmuStartup install the hooks and the identification and then go through
// EmuReset, which puts windows, parsing state and tab stops at their ground values. The
// terminal-type selectors change a few of those values, so they belong after a reset, which
// overwrites the handler, the quoting and the attributes again.
void SetIdentification(EmuState& s) {
  std::memcpy(s.identification.data(), kIdentification, sizeof kIdentification);
}

void ResetTabStops(EmuState& s) {
  s.tabStops.fill(false);
  // Columns count from 1 and index the array directly: stops at 8, 16 and so on to 128, then at
  // every column, so a tab from column 1 lands on 8.
  for (int c = 8; c <= 128; c += 8) s.tabStops[static_cast<size_t>(c)] = true;
  for (int c = 129; c <= kTabStopColumns; ++c) s.tabStops[static_cast<size_t>(c)] = true;
}

void FillMissing(EmuHooks& h) {
  const EmuHooks d = EmuDefaultHooks();
  if (!h.reply) h.reply = d.reply;
  if (!h.writeCell) h.writeCell = d.writeCell;
  if (!h.gotoXY) h.gotoXY = d.gotoXY;
  if (!h.scroll) h.scroll = d.scroll;
  if (!h.fill) h.fill = d.fill;
  if (!h.readCell) h.readCell = d.readCell;
  if (!h.recolour) h.recolour = d.recolour;
  if (!h.pause) h.pause = d.pause;
  if (!h.flushKeyboard) h.flushKeyboard = d.flushKeyboard;
  if (!h.writeText) h.writeText = d.writeText;
}

// Every setting as before EmuStartup, the default hooks, EmuReset(80, 25).
// On a machine reset the note timer goes with the old machine's vectors.
void StartAfresh() {
  EmuState& s = State();
  // The whole state is replaced first, so the hooks and the identification have to be set again
  // after it.
  s = EmuState{};
  s.hooks = EmuDefaultHooks();
  SetIdentification(s);
  EmuReset(kScreenColumns, kScreenRows);
}
const bool g_hooked = (pc::AtMachineReset(StartAfresh), true);

}  // namespace

void ResetEmulationState() {
  RemoveNoteTimer();
  StartAfresh();
}

}  // namespace emu

using emu::State;

EmuHooks EmuDefaultHooks() {
  EmuHooks h;
  h.reply = [](std::string_view) {};
  h.writeCell = [](uint8_t, uint8_t, uint8_t, uint8_t) {};
  h.gotoXY = [](uint8_t, uint8_t) {};
  h.scroll = [](uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t) {};
  h.fill = [](uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t) {};
  h.readCell = [](uint8_t, uint8_t, uint8_t&, uint8_t&) {};
  h.recolour = [](uint8_t, uint8_t, uint8_t, uint8_t, uint8_t) {};
  h.pause = [](uint16_t) {};
  h.flushKeyboard = [] { pc::keyboard::Flush(); };
  h.writeText = [](uint8_t x, uint8_t y, uint8_t attr, const uint8_t* chars, uint8_t count) {
    // Looks up writeCell at the time of the call, so hooks that supply writeCell but no writeText
    // still receive text, cell by cell.
    for (uint8_t i = 0; i < count; ++i) State().hooks.writeCell(static_cast<uint8_t>(x + i), y, attr, chars[i]);
  };
  return h;
}

void EmuSetHooks(const EmuHooks& hooks) {
  State().hooks = hooks;
  emu::FillMissing(State().hooks);
}

void EmuStartup() {
  emu::EmuState& s = State();
  // Detection comes first because its result decides whether the timer is installed.
  EmuDetectMultitasker();
  if (!s.desqview) emu::InstallNoteTimer();
  s.hooks = EmuDefaultHooks();
  emu::SetIdentification(s);
  EmuReset(emu::kScreenColumns, emu::kScreenRows);
  s.biosCursorShape = pc::bios::CursorShape();
}

void EmuReset(uint8_t columns, uint8_t rows) {
  emu::EmuState& s = State();
  s.params.fill(0);
  emu::ResetTabStops(s);
  // Parameters are numbered from 1; the tenth is params[9].
  s.paramIndex = 1;
  s.reverseVideo = false;
  for (auto& w : s.windows)
    w = emu::EmuWindow{1, 1, columns, rows, 1, 1, 0, 7, 7, 0, 0};
  s.windows[0].cursorOwner = 1;
  s.current = 0;
  s.argsExpected = 0;
  // expansionDepth is left alone, because a reset can arrive inside a pattern repeat that is still
  // being expanded.
  s.nesting = 0;
  s.dleQuoting = true;
  s.dlePending = false;
  s.level1 = true;
  s.prefix = emu::Prefix::kNone;
  s.handler = emu::Handler::kAvtGround;
  s.ansiFallback = false;
  s.destructiveBackspace = true;
}

void EmuWriteChar(uint8_t b) { emu::WindowWriter(b); }
void EmuWriteText(const uint8_t* text, size_t count) { emu::WindowWriterText(text, count); }

void EmuSelectAnsi() {
  State().ansiFallback = false;
  State().level1 = false;
  State().handler = emu::Handler::kAnsiGround;
}

void EmuSelectAvatar0(bool ansiFallback) {
  emu::EmuState& s = State();
  // Turns the leading AVT1 of the identification into AVT0.
  s.identification[3] = '0';
  s.dleQuoting = false;
  s.ansiFallback = ansiFallback;
  s.destructiveBackspace = false;
  emu::EmuWindow& w = s.windows[0];
  w.attr = w.clearAttr = 3;
  emu::WinTakeCursor(w);
  w.modes = 0;
}

void EmuSetAnsiFallback(bool on) { State().ansiFallback = on; }
void EmuSetAnsiBbs(bool on) { State().ansiBbs = on; }

void EmuSetScreenSize(uint8_t columns, uint8_t rows) {
  for (auto& w : State().windows) {
    w.left = w.top = 1;
    w.right = columns;
    w.bottom = rows;
    // The windows now start at (1,1), so the cursor is compared with the size itself: row 25
    // becomes 24 when rows is 24.
    if (w.cursorX > columns) w.cursorX = columns;
    if (w.cursorY > rows) w.cursorY = rows;
  }
}

}  // namespace tolvan
