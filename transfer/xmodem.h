// XModem transfers: checksum, CRC and 1K variants, sending and receiving
// one file over the UART taken from the serial driver for the duration
// (see xport.h), with a status window and a result line.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "transfer/xmodem_clock.h"
#include "transfer/xmodem_protocol.h"

namespace tolvan {

// direction 1 receives (download), 2 sends (upload); use_1k implies CRC;
// port 1..4 must be open in the serial driver (its line speed is kept, the
// format becomes 8N1). The outcome is shown on screen; the screen is saved
// before and restored after. Timeouts are on clock's time of day.
void XmodemTransfer(int direction, bool use_crc, bool use_1k, int port, std::string_view file_name,
                    XmodemClock& clock = XmodemDosClock());

// The two sides on a port the layer has open: a result code.
uint8_t XmodemSend(std::string_view file_name, bool use_crc, bool use_1k, XmodemClock& clock);
// Accepts 128- and 1024-byte blocks in every variant; use_1k only picks the
// window's title. A partly received file is kept.
uint8_t XmodemReceive(std::string_view file_name, bool use_crc, bool use_1k, XmodemClock& clock);

// The result line with two beeps and a pause; then the port is handed back.
void XmodemShowResult(uint8_t code);
// The line for a result code ("" for codes without one).
std::string XmodemResultMessage(uint8_t code);

}  // namespace tolvan
