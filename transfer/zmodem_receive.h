// ZModem receive on an open link: the session from the first ZRINIT to the
// over-and-out, one or more files into a directory, reached through files.
// ZmodemReceive (zmodem.h) wraps it with DOS, the trace file, the status
// window and the port.
#pragma once
#include <string_view>

#include "transfer/zmodem_files.h"
#include "transfer/zmodem_session.h"

namespace tolvan::zmodem {

// True when the session ended in order (every file received or skipped,
// or the sender finished); false after the cancel sequence.
bool ReceiveSession(ZSession& s, ZFiles& files, std::string_view directory);

}  // namespace tolvan::zmodem
