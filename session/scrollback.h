// The scroll-back file "scrbuff.scr": what the remote side drew and what was
// typed, recorded while the terminal runs, shown with Alt-B through the
// scroll-back viewer, and deleted at the end.
#pragma once
#include <cstdint>

namespace tolvan {

inline constexpr const char* kScrollBackFileName = "scrbuff.scr";

void OpenScrollBack();             // when ScrollBackBuffer > 0
bool ScrollBackOn();
void RecordReceived(uint8_t b);    // after the emulation has drawn b
void RecordTyped(uint8_t c);       // a typed character sent to the port
void FlushScrollBack();            // what waits in the 2-byte buffer
void ShowScrollBack();             // Alt-B
void CloseScrollBack();            // closes and deletes the file

}  // namespace tolvan
