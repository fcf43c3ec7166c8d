// Taking the UART for a transfer, running it, and the result line.
#include "transfer/xmodem.h"

#include "platform/cpu.h"
#include "platform/ports.h"
#include "platform/speaker.h"
#include "transfer/transfer_log.h"
#include "transfer/xmodem_window.h"
#include "transfer/xport.h"
#include "ui/saved_screen.h"
#include "ui/screen.h"

namespace tolvan {
namespace {

// The divisor the serial driver programmed, as a speed.
uint32_t LineSpeedOf(int port) {
  // The range test comes before the table lookup, so a bad port number never indexes outside
  // kXPortTable; 0 stands for no known speed.
  if (port < 1 || port > 4) return 0;
  const uint16_t base = kXPortTable[port - 1].base;
  const auto lcr_port = static_cast<uint16_t>(base + 3);
  // The serial driver's handler may still be installed: it must not take a
  // byte while offset 0 is the divisor latch.
  pc::InterruptGuard held;
  const uint8_t lcr = pc::inb(lcr_port);
  pc::outb(lcr_port, lcr | 0x80);
  const uint32_t divisor = pc::inb(base) | pc::inb(static_cast<uint16_t>(base + 1)) << 8;
  pc::outb(lcr_port, lcr);
  // A 16-bit divisor of 0 counts as 65536 on this UART, which also avoids dividing by zero. A
  // divisor of 12 gives 9600, one of 0 gives 1.
  return 115200 / (divisor == 0 ? 65536 : divisor);
}

void Record(int direction, bool use_crc, bool use_1k, std::string_view file_name, uint8_t result) {
  // A timeout on the second EOT counts as success, since the data had already gone through by
  // then.
  const bool ok = result == kXmodemComplete || result == kXmodemSecondEotTimeout;
  // 1K is tested before CRC because a 1K transfer also has use_crc set by XmodemTransfer.
  RecordTransfer({use_1k ? "XModem-1K" : use_crc ? "XModem/CRC" : "XModem", direction == 1,
                  std::string(file_name), ok ? "OK" : "failed"});
}

}  // namespace

std::string XmodemResultMessage(uint8_t code) {
  switch (code) {
    case kXmodemComplete: return "Receive Complete.";
    case kXmodemFileError: return "Error Opening File!";
    case kXmodemOperatorAbort: return "Operator Abort!";
    case kXmodemRemoteCancel: return "Transfer Canceled By Remote!";
    case kXmodemTimeouts: return "Maximum Timeout Count Exceeded!";
    case kXmodemOutOfSequence: return "Block Number Out Of Sequence Error!";
    case kXmodemSecondEotTimeout: return "Timeout On Second EOT - Protocol Assumed Complete.";
    case kXmodemNoCarrier: return "No Carrier!";
    case kXmodemBadDirection: return "Missing or Invalid Operation Specified!";
    case kXmodemBadPort: return "Invalid COM Port Number!";
    default: return "";
  }
}

// Besides showing the result this ends the use of the port: the message stays up for the long
// delay, then XPortClose hands the UART back. XPortClose returns at once when nothing is open, so
// the call also suits a port that was not taken.
void XmodemShowResult(uint8_t code) {
  ui::ScreenFillBox(1, 12, 68, 12, 31, ' ');
  const std::string message = XmodemResultMessage(code);
  if (!message.empty()) ui::ScreenWriteAt(2, 12, 31, message);
  for (int beep = 0; beep < 2; ++beep) {
    pc::speaker::Sound(500);
    pc::Delay(20);
    pc::speaker::NoSound();
    if (beep == 0) pc::Delay(20);
  }
  pc::Delay(1000);
  XPortClose();
}

void XmodemTransfer(int direction, bool use_crc, bool use_1k, int port, std::string_view file_name,
                    XmodemClock& clock) {
  // Saved first, so that a port that cannot be taken leaves no line behind.
  ui::SavedScreen saved;
  saved.Save();
  // Read before XPortSetSpeed rewrites the divisor, so the transfer runs at the speed the line
  // already had: divisor 12 reads as 9600 and is programmed as 12 again.
  const uint32_t speed = LineSpeedOf(port);
  // 1K blocks imply CRC, whatever the caller passed.
  if (use_1k) use_crc = true;
  if (XPortOpen(port) != 0) XmodemShowResult(kXmodemBadPort);
  XPortSetSpeed(speed);
  XPortSetFormat(0, 1);
  uint8_t result;
  if (direction == 1) {
    result = XmodemReceive(file_name, use_crc, use_1k, clock);
  } else if (direction == 2) {
    result = XmodemSend(file_name, use_crc, use_1k, clock);
  } else {
    result = kXmodemBadDirection;
  }
  // A direction other than 1 or 2 ran no transfer, so it leaves no log entry.
  if (direction == 1 || direction == 2) Record(direction, use_crc, use_1k, file_name, result);
  XmodemShowResult(result);
  // The old screen returns after XmodemShowResult has paused, otherwise the message would vanish
  // at once.
  saved.Restore();
  saved.Done();
}

}  // namespace tolvan
