// The scroll-back file "scrbuff.scr": what the remote side drew and what was
// typed, recorded while the terminal runs, shown with Alt-B through the
// scroll-back viewer, and deleted at the end (also after a signal or a
// runtime error). A full disk stops the recording with a message box; the
// session goes on.
#pragma once
#include <cstddef>
#include <cstdint>

namespace tolvan {

inline constexpr const char* kScrollBackFileName = "scrbuff.scr";

void OpenScrollBack();             // when ScrollBackBuffer > 0
bool ScrollBackOn();               // the file exists (Alt-B shows it)
bool ScrollBackRecording();        // and takes what comes (until a write fails)
void RecordReceived(uint8_t b);    // after the emulation has drawn b
// After the emulation has drawn count bytes of text as one row (at most
// EmuTextRowRoom and ScrollBackRoomInBlock): what RecordReceived after
// each of them records.
void RecordReceivedRow(size_t count);
// How many more recorded bytes the file's block takes before it is written
// out, where a full disk stops the recording (at least 1). A text byte
// records at most one.
size_t ScrollBackRoomInBlock();
void RecordTyped(uint8_t c);       // a typed character sent to the port
void FlushScrollBack();            // writes out the block buffer (also before every child program)
void ShowScrollBack();             // Alt-B
void CloseScrollBack();            // closes and deletes the file

}  // namespace tolvan
