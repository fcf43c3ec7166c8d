// Modem initialisation and hang-up. Command strings go out byte for byte:
// no character is a pause, and there is no guard time around "+++".
#include "session/modem_control.h"

#include "config/setup_file.h"
#include "platform/cpu.h"
#include "platform/ports.h"
#include "serial/com_driver.h"
#include "session/terminal_state.h"

namespace tolvan {
namespace {

// Dropping DTR at once would lose the hang-up string still in the transmit
// ring and the UART; let it leave first (a stalled line gives up after 2 s).
void WaitForOutput() {
  const uint16_t lsr = static_cast<uint16_t>(serial::ComBaseAddress() + 5);
  const uint64_t deadline = pc::MonotonicMicros() + 2'000'000;
  while (!(serial::ComOutputEmpty() && (pc::inb(lsr) & 0x40)) &&
         pc::MonotonicMicros() < deadline)
    pc::HaltFor(1000);
}

}  // namespace

void ModemInit() {
  const SetupRecord& s = Settings().main;
  serial::ComPutString(s.InitString.str() + (s.Echo == 1 ? "E1" : "E0") + "\r");
}

void HangUp() {
  const SetupRecord& s = Settings().main;
  serial::ComPutString(s.HangUpString.str() + "\r");
  if (s.DtrHangUp != 1) return;
  WaitForOutput();
  // DTR, RTS and OUT2 off for 100 ms, then the line as it was set at start-up.
  pc::outb(static_cast<uint16_t>(serial::ComBaseAddress() + 4), 0);
  pc::Delay(100);
  const LineSettings& l = Term().line;
  serial::ComSetLine(l.port, l.speed, l.parity, l.data_bits, l.stop_bits);
}

}  // namespace tolvan
