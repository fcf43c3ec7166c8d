// The XModem receiver: asks for CRC blocks with 'C' (falling back to
// checksum after three silent waits), then takes blocks byte by byte
// through the receive state machine until the sender's second EOT.
#include "platform/runtime.h"
#include "transfer/xmodem.h"
#include "transfer/xmodem_clock.h"
#include "transfer/xmodem_file.h"
#include "transfer/xmodem_window.h"
#include "transfer/xport.h"

namespace tolvan {

using namespace xmodem;
using Event = XmodemReceiveMachine::Event;

uint8_t XmodemReceive(std::string_view file_name, bool use_crc, bool use_1k) {
  if (!XPortCarrier()) return kXmodemNoCarrier;
  XmodemFile file;
  if (!file.Create(file_name)) return kXmodemFileError;
  XmodemDrawWindow(XmodemTitle(true, use_crc, use_1k));
  XmodemShow(XmodemField::kName, XmodemNameText(file_name));

  uint8_t byte = 0;
  bool timed_out = true;
  if (use_crc) {
    int timeouts = 0;
    for (;;) {
      if (timed_out) XPortPutByte(kCrcStart);
      if (!XPortCarrier()) return kXmodemNoCarrier;
      // A key ends the wait, which a chattering line could otherwise
      // prolong without end.
      if (pc::rt::KeyPressed()) return kXmodemOperatorAbort;
      timed_out = XPortReadTimed(3, byte);
      if (timed_out) ++timeouts;
      if (timeouts == 3 || (!timed_out && (byte == kSoh || byte == kStx))) break;
    }
  }
  bool first_at_hand = false;
  if (timed_out) {
    use_crc = false;
    XPortPutByte(kNak);
  } else {
    first_at_hand = true;
  }
  XmodemShow(XmodemField::kBlockCheck, use_crc ? "CRC-CCITT" : "Checksum");

  const double started = XmodemSecondsOfDay();
  XmodemReceiveMachine machine(use_crc);
  XmodemProgress progress;
  uint16_t& errors = progress.block_errors;
  uint8_t result = kXmodemComplete;
  bool abort = false;
  auto error_step = [&] {
    ++errors;
    ++progress.error_count;
    if (errors < 11) XPortPutByte(kNak);
    machine.AwaitHeader();
    if (errors >= 11) {
      abort = true;
      result = kXmodemTimeouts;
    }
    XmodemShowNumber(XmodemField::kBlockErrors, errors);
    XmodemShowNumber(XmodemField::kErrorCount, progress.error_count);
  };

  for (;;) {
    if (!XPortCarrier()) return kXmodemNoCarrier;
    if (abort) {
      XPortPutByte(kCan);
      XPortPutByte(kCan);
      return result;
    }
    if (first_at_hand) {
      first_at_hand = false;
      errors = 0;
    } else {
      bool got = false;
      for (;;) {
        if (!XPortRxEmpty()) {
          byte = XPortGetByte();
          got = true;
        } else if (!XPortReadTimed(10, byte)) {
          got = true;
        } else if (machine.eot_count() == 1) {
          return kXmodemSecondEotTimeout;
        } else {
          error_step();
        }
        if (pc::rt::KeyPressed()) {
          abort = true;
          result = kXmodemOperatorAbort;
        }
        if (got || abort) break;
      }
      if (abort) continue;
    }

    switch (machine.Feed(byte)) {
      case Event::kNone:
        break;
      case Event::kFirstEot:
        XPortPutByte(kNak);
        break;
      case Event::kEnd:
        XPortPutByte(kAck);
        XmodemNote("End of Transmission.");
        return kXmodemComplete;
      case Event::kCancelled:
        XmodemNote("Xmodem Receive Cancelled.");
        return kXmodemRemoteCancel;
      case Event::kOutOfSequence:
        abort = true;
        result = kXmodemOutOfSequence;
        break;
      case Event::kGoodBlock:
        // Written before the ACK: the sender waits for it, so no bytes
        // arrive while the disk is slow, and an ACK means the block is kept.
        if (!machine.duplicate()) {
          file.Write(machine.data(), static_cast<uint16_t>(machine.size()));
          progress.bytes += static_cast<uint32_t>(machine.size());
          ++progress.block;
        }
        XPortPutByte(kAck);
        errors = 0;
        progress.elapsed = XmodemElapsed(started, XmodemSecondsOfDay());
        XmodemShowProgress(progress);
        break;
      case Event::kBadCheck:
        do {
          XPortGetByte();
        } while (!XPortRxEmpty());
        error_step();
        break;
    }
  }
}

}  // namespace tolvan
