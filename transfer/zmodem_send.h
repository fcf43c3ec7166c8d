// ZModem send on an open link: one file, reached through files, from "rz"
// and ZRQINIT to the ZFIN exchange or the cancel sequence. ZmodemSend
// (zmodem.h) wraps it with DOS, the status window and the port.
#pragma once
#include <string_view>

#include "transfer/zmodem_files.h"
#include "transfer/zmodem_session.h"

namespace tolvan::zmodem {

// False when the carrier, the file or the receiver's answer is missing;
// true once the transfer was attempted.
bool SendSession(ZSession& s, ZFiles& files, std::string_view path, bool finish_session);

}  // namespace tolvan::zmodem
