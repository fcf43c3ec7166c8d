// The capture file: while capture is on (Alt-L), the bytes the remote side
// sends and the terminal shows are appended to `CaptureFile` exactly as
// they came, so ANSI and AVATAR screens can be replayed. They pass through
// a buffer of `CaptureFileBuffer` KB (1 to 64) that is written out when it
// fills, when capture stops, before a child program runs and on every way
// out of the program. What a file transfer reads from the line never
// reaches the terminal's screen, so it is never captured.
//
// A file that cannot be opened or written is reported in a box and capture
// stays (or goes) off; the terminal carries on.
#pragma once
#include <cstdint>
#include <string_view>

namespace tolvan {

inline constexpr int kMaxCaptureBufferKb = 64;

// Alt-L: capture on (the file opened for appending, created when missing)
// or off (buffer written, file closed); a box names the file either way.
void ToggleCapture();
bool CaptureOn();
// A received byte, or bytes, as shown.
void CaptureReceived(uint8_t b);
void CaptureReceived(std::string_view bytes);
// Writes out the buffer (the file stays open).
void FlushCapture();
// Capture off without a box: at the end of the terminal.
void StopCapture();
// Shows the box of a write that failed where no box could be shown (before
// a child program, inside a remote start sequence); the terminal loop calls
// it on every pass.
void ReportCaptureFailure();

}  // namespace tolvan
