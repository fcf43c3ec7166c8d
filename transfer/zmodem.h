// ZModem transfers over the session's serial port: receiving one or more
// files into a directory, and sending one file. The caller saves and
// restores the screen around either call. Both re-initialise the serial
// driver with 2048-byte rings at 8N1 and flow control off, and leave it so,
// re-armed for the terminal.
#pragma once
#include <cstdint>
#include <string_view>

namespace tolvan {

// directory: where files go ("" = the current directory); port 1..4; speed:
// the session's line speed in bits per second; display: the status window
// (false receives silently, showing only each file's approximate time).
// True when the session ended in order (every file received or skipped, or
// the sender finished).
bool ZmodemReceive(std::string_view directory, int port, uint32_t speed, bool display);

// path: the file to send. finish_session: true ends a good send with the
// ZFIN exchange, false ends every send with the cancel sequence. False when
// the port, the carrier, the file or the receiver's answer is missing; true
// once the transfer was attempted.
bool ZmodemSend(std::string_view path, bool finish_session, int port, uint32_t speed);

// Figures of the last transfer, for benchmarks and tests.
struct ZmodemStats {
  uint32_t retries = 0;  // resends asked for (receive) or made (send)
  uint32_t errors = 0;   // the error count at the end
};
const ZmodemStats& LastZmodemStats();

}  // namespace tolvan
