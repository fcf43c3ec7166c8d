// Recording the session in "scrbuff.scr". A received byte is recorded by
// what it did to the screen: when the cursor column changed, the character
// now left behind the cursor is written; CR and NUL end a line.
#include "session/scrollback.h"

#include <string>

#include "config/setup_file.h"
#include "platform/bios.h"
#include "platform/runtime.h"
#include "session/utilities.h"
#include "ui/screen.h"
#include "ui/system.h"

namespace tolvan {
namespace {

struct ScrollBack {
  pc::rt::TextFile file;
  bool on = false;
  uint8_t last_column = 0;
};
ScrollBack g_scroll;

}  // namespace

void OpenScrollBack() {
  if (Settings().main.ScrollBackBuffer.get() <= 0) return;
  g_scroll.file.Assign(kScrollBackFileName);
  pc::rt::Check(g_scroll.file.Rewrite());
  g_scroll.file.SetBuffer(2);
  g_scroll.on = true;
  g_scroll.last_column = 0;
}

bool ScrollBackOn() { return g_scroll.on; }

void RecordReceived(uint8_t b) {
  if (!g_scroll.on) return;
  if (b == 13 || b == 0) pc::rt::Check(g_scroll.file.WriteLn());
  uint8_t column0 = 0, row0 = 0;
  pc::bios::CursorPos(column0, row0);
  const uint8_t column = static_cast<uint8_t>(column0 + 1);
  if (column != g_scroll.last_column) {
    uint8_t ch = 0;
    bool have = true;
    if (column > 1) ch = ui::ScreenReadChar(column - 1, row0 + 1);
    else if (row0 > 0) ch = ui::ScreenReadChar(80, row0);
    else have = false;  // top-left corner: nothing lies before it
    if (have) pc::rt::Check(g_scroll.file.Write(std::string(1, static_cast<char>(ch))));
  }
  g_scroll.last_column = column;
}

void RecordTyped(uint8_t c) {
  if (!g_scroll.on) return;
  pc::rt::Check(g_scroll.file.Write(std::string(1, static_cast<char>(c))));
}

void FlushScrollBack() {
  if (g_scroll.on) pc::rt::Check(g_scroll.file.Flush());
}

void ShowScrollBack() {
  if (!g_scroll.on) return;
  RunOnClearScreen([] {
    // The viewer reads the file while it stays open: give it everything so far.
    FlushScrollBack();
    ui::RunCommand("QSCROLL.EXE SCRBUFF.SCR");
  });
}

void CloseScrollBack() {
  if (!g_scroll.on) return;
  pc::rt::Check(g_scroll.file.Close());
  pc::rt::Check(pc::rt::Erase(kScrollBackFileName));
  g_scroll.on = false;
}

}  // namespace tolvan
