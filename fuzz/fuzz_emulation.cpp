// libFuzzer target over the terminal emulation: the first byte chooses the
// terminal type (TTY, AVT0+, AVT0+/ANSI, AVT1, AVT1/ANSI, ANSI, ANSI-BBS,
// and the status-line screen size), the rest is fed byte by byte. The hooks
// act on a plain 80 x 25 array and abort on any cell or box outside the
// screen, on boxes with their corners the wrong way round, and on a cursor
// that left its window.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "emulation/emu_state.h"
#include "emulation/emulation.h"
#include "emulation/tone_player.h"
#include "platform/machine.h"

namespace {

using namespace tolvan;

uint8_t g_cells[25][80][2];
size_t g_replyBytes = 0;

[[noreturn]] void Fail(const char* what, int a, int b, int c, int d) {
  std::fprintf(stderr, "emulation hook called outside the screen: %s %d %d %d %d\n", what, a, b, c, d);
  std::abort();
}

void CheckCell(const char* what, int x, int y) {
  if (x < 1 || x > 80 || y < 1 || y > 25) Fail(what, x, y, 0, 0);
}

void CheckBox(const char* what, int x1, int y1, int x2, int y2) {
  CheckCell(what, x1, y1);
  CheckCell(what, x2, y2);
  if (x1 > x2 || y1 > y2) Fail(what, x1, y1, x2, y2);
}

void WriteCell(uint8_t x, uint8_t y, uint8_t attr, uint8_t ch) {
  CheckCell("write cell", x, y);
  g_cells[y - 1][x - 1][0] = ch;
  g_cells[y - 1][x - 1][1] = attr;
}
void ReadCell(uint8_t x, uint8_t y, uint8_t& attr, uint8_t& ch) {
  CheckCell("read cell", x, y);
  ch = g_cells[y - 1][x - 1][0];
  attr = g_cells[y - 1][x - 1][1];
}
void GotoXY(uint8_t x, uint8_t y) { CheckCell("goto", x, y); }
void Fill(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t attr, uint8_t ch) {
  CheckBox("fill", x1, y1, x2, y2);
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) g_cells[y - 1][x - 1][0] = ch, g_cells[y - 1][x - 1][1] = attr;
}
void Recolour(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t attr) {
  CheckBox("recolour", x1, y1, x2, y2);
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) g_cells[y - 1][x - 1][1] = attr;
}
void Scroll(uint8_t dir, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t, uint8_t attr) {
  CheckBox("scroll", x1, y1, x2, y2);
  if (dir < 1 || dir > 4) Fail("scroll direction", dir, 0, 0, 0);
  Fill(x1, y1, x2, y2, attr, ' ');
}
void Reply(std::string_view bytes) { g_replyBytes += bytes.size(); }
void Pause(uint16_t) {}
void Flush() {}

// A full note queue: one timer tick's worth of playing.
bool TickInsteadOfWaiting() {
  emu::NoteTimerTick();
  emu::NoteTimerTick();
  return true;
}

void CheckCursors() {
  for (const auto& w : emu::State().windows) {
    if (w.cursorX < 1 || w.cursorY < 1 || w.cursorX > w.width() || w.cursorY > w.height()) {
      std::fprintf(stderr, "cursor %d,%d outside its %dx%d window\n", w.cursorX, w.cursorY, w.width(),
                   w.height());
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pc::ResetMachine();
  emu::SetToneWait(TickInsteadOfWaiting);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  emu::ResetEmulationState();
  EmuHooks hooks{Reply, WriteCell, GotoXY, Scroll, Fill, ReadCell, Recolour, Pause, Flush};
  EmuSetHooks(hooks);
  const uint8_t type = data[0] & 7;
  const bool statusLine = data[0] & 8;
  switch (type) {
    case 1: EmuSelectAvatar0(false); break;
    case 2: EmuSelectAvatar0(true); break;
    case 4: EmuSetAnsiFallback(true); break;
    case 5: EmuSelectAnsi(); break;
    case 6: EmuSelectAnsi(); EmuSetAnsiBbs(true); break;
    default: break;  // 0 and 7: TTY; 3: AVT1
  }
  if (statusLine) EmuSetScreenSize(80, 24);
  const bool tty = type == 0 || type == 7;
  for (size_t i = 1; i < size; ++i) {
    if (tty) EmuWriteChar(data[i]);
    else EmuFeedByte(data[i]);
  }
  CheckCursors();
  return 0;
}
