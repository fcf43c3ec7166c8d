// Recording the session in "scrbuff.scr". A received byte is recorded by
// what it did to the screen: when the cursor column changed, the character
// now left behind the cursor is written; CR and NUL end a line.
//
// The file is written in blocks and written out before any child program
// starts (the scroll-back viewer reads it while it stays open); a run's
// record can end where the block is written out. A write that fails (a full
// disk) stops the recording with a message box and the session goes on;
// what was recorded stays for Alt-B. The file is deleted on every way out,
// a signal included.
#include "session/scrollback.h"

#include <algorithm>
#include <string>

#include "config/setup_file.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "session/utilities.h"
#include "ui/message_box.h"
#include "ui/screen.h"
#include "ui/system.h"

namespace tolvan {
namespace {

constexpr size_t kBlockBytes = 4096;
constexpr int kColumns = 80;

struct ScrollBack {
  pc::rt::TextFile file;
  bool on = false;         // the file exists (until the program ends)
  bool recording = false;  // what arrives and is typed goes into it
  uint8_t last_column = 0;
};
ScrollBack g_scroll;

// A machine reset: no scroll-back file (one a test left open is closed).
void ForgetScrollBack() {
  if (g_scroll.file.IsOpen()) g_scroll.file.Close();
  g_scroll.on = g_scroll.recording = false;
  g_scroll.last_column = 0;
}
const bool g_hooked = (pc::AtMachineReset(ForgetScrollBack), true);

void StopRecording() {
  g_scroll.recording = false;
  ui::MessageBox box(1, " Scroll-Back ");
  for (const char* line : {"", " SCRBUFF.SCR could not be written: is the disk full? ",
                           " The session is no longer recorded; it goes on. ", ""})
    box.AddLine(line);
  box.Show();
}

void Put(std::string_view bytes) {
  if (!g_scroll.recording) return;
  if (g_scroll.file.Write(bytes) != 0) StopRecording();
}

void Put(char c) { Put(std::string_view(&c, 1)); }

void PutLineEnd() {
  if (g_scroll.recording && g_scroll.file.WriteLn() != 0) StopRecording();
}

// On every way out of the program.
void EraseScrollBack() {
  if (!g_scroll.on) return;
  g_scroll.file.Close();
  pc::rt::Erase(kScrollBackFileName);
  g_scroll.on = g_scroll.recording = false;
}

}  // namespace

void OpenScrollBack() {
  if (Settings().main.ScrollBackBuffer.get() <= 0) return;
  g_scroll.file.Assign(kScrollBackFileName);
  pc::rt::Check(g_scroll.file.Rewrite());
  g_scroll.file.SetBuffer(kBlockBytes);
  g_scroll.on = g_scroll.recording = true;
  g_scroll.last_column = 0;
  pc::AddExitProc(EraseScrollBack);
  pc::dos::AddChildStartProc(FlushScrollBack);
}

bool ScrollBackOn() { return g_scroll.on; }
bool ScrollBackRecording() { return g_scroll.recording; }

void RecordReceived(uint8_t b) {
  if (!g_scroll.recording) return;
  if (b == 13 || b == 0) PutLineEnd();
  uint8_t column0 = 0, row0 = 0;
  pc::bios::CursorPos(column0, row0);
  const uint8_t column = static_cast<uint8_t>(column0 + 1);
  if (column != g_scroll.last_column) {
    if (column > 1) Put(static_cast<char>(ui::ScreenReadChar(column - 1, row0 + 1)));
    else if (row0 > 0) Put(static_cast<char>(ui::ScreenReadChar(kColumns, row0)));
    // the top-left corner: nothing lies before it
  }
  g_scroll.last_column = column;
}

// The cursor stood one cell right of each byte in turn and now stands right
// of the last, on the row; each byte's cell is as it was after that byte.
void RecordReceivedRow(size_t count) {
  if (!g_scroll.recording || count == 0) return;
  uint8_t column0 = 0, row0 = 0;
  pc::bios::CursorPos(column0, row0);
  const int end = column0 + 1;  // the cursor's column after the last byte
  const int first = end - static_cast<int>(std::min<size_t>(count, kColumns)) + 1;
  // Each byte's column against the one before: only the first can be the same.
  const int from = first == g_scroll.last_column ? first + 1 : first;
  const size_t n = static_cast<size_t>(end - from + 1);
  char row[kColumns];
  ui::ScreenReadChars(from - 1, row0 + 1, static_cast<int>(n), reinterpret_cast<uint8_t*>(row));
  g_scroll.last_column = static_cast<uint8_t>(end);
  // No more than the block takes: it is written out (and a full disk found)
  // after the byte that fills it, as byte by byte.
  if (n > 0) Put(std::string_view(row, n));
}

size_t ScrollBackRoomInBlock() { return g_scroll.file.RoomInBuffer(); }

void RecordTyped(uint8_t c) { Put(static_cast<char>(c)); }

void FlushScrollBack() {
  if (g_scroll.recording && g_scroll.file.Flush() != 0) StopRecording();
}

void ShowScrollBack() {
  if (!g_scroll.on) return;
  // The viewer reads the file while it stays open: it is written out first.
  RunOnClearScreen([] { ui::RunCommand("QSCROLL.EXE SCRBUFF.SCR"); });
}

void CloseScrollBack() {
  if (!g_scroll.on) return;
  pc::RemoveExitProc(EraseScrollBack);
  pc::dos::RemoveChildStartProc(FlushScrollBack);
  g_scroll.file.Close();  // what a full disk did not take is lost with the file
  pc::rt::Check(pc::rt::Erase(kScrollBackFileName));
  g_scroll.on = g_scroll.recording = false;
}

}  // namespace tolvan
