// The XModem receiver in two phases: asking for the first block ('C' for
// CRC blocks, falling back to checksum after three silent waits), then
// taking blocks byte by byte through the receive state machine until the
// sender's second EOT. The machine decides what silence and bad blocks
// cost; this file does the I/O, the file and the window.
#include <optional>

#include "platform/runtime.h"
#include "transfer/xmodem.h"
#include "transfer/xmodem_clock.h"
#include "transfer/xmodem_file.h"
#include "transfer/xmodem_window.h"
#include "transfer/xport.h"

namespace tolvan {
namespace {

using namespace xmodem;
using Event = XmodemReceiveMachine::Event;

// How a receive ends: its result, and whether the sender is told with two
// CAN (when the receiver gives up; not when the sender ended it or the
// line is gone).
struct Ending {
  uint8_t result;
  bool cancel = false;
};

uint8_t Finish(const Ending& end) {
  if (!end.cancel) return end.result;
  if (!XPortCarrier()) return kXmodemNoCarrier;
  XPortPutByte(kCan);
  XPortPutByte(kCan);
  return end.result;
}

// The start, where the first block is at hand or an ending.
struct Start {
  std::optional<uint8_t> header;
  std::optional<Ending> ending;
};

// Asks for CRC blocks with 'C' before each start wait and after each silent
// one, until the machine turns to checksum; then (or at once for a checksum
// transfer) NAK asks for checksum blocks. A byte that is no block header
// does not count as silence. A key ends the wait, which a chattering line
// could otherwise prolong without end.
Start AskForFirstBlock(XmodemReceiveMachine& machine, XmodemClock& clock) {
  bool ask = true;
  while (machine.crc()) {
    if (ask) XPortPutByte(kCrcStart);
    if (!XPortCarrier()) return {{}, Ending{kXmodemNoCarrier}};
    if (pc::rt::KeyPressed()) return {{}, Ending{kXmodemOperatorAbort}};
    uint8_t byte = 0;
    ask = XPortReadTimed(kStartWait, byte, clock);
    if (!ask && IsBlockHeader(byte)) return {byte, {}};
    if (ask) machine.StartWaitTimedOut();
  }
  XPortPutByte(kNak);
  return {};
}

class BlockReceiver {
 public:
  BlockReceiver(XmodemReceiveMachine& machine, XmodemFile& file, XmodemClock& clock)
      : machine_(machine), file_(file), clock_(clock), started_(clock.SecondsOfDay()) {}

  // Feeds the machine until the transfer ends: first, the header byte the
  // start phase read, then what the line brings.
  uint8_t Run(std::optional<uint8_t> first) {
    bool at_hand = first.has_value();
    uint8_t byte = first.value_or(0);
    for (;;) {
      if (!XPortCarrier()) return kXmodemNoCarrier;
      std::optional<Ending> end;
      if (at_hand) {
        at_hand = false;
      } else {
        end = NextByte(byte);
      }
      if (!end) end = Answer(machine_.Feed(byte));
      if (end) return Finish(*end);
    }
  }

 private:
  // Waits for the next byte; each silent wait costs an error, a hang-up
  // during one ends the receive. A waiting key ends it too, also when a
  // byte came with it.
  std::optional<Ending> NextByte(uint8_t& byte) {
    for (;;) {
      std::optional<Ending> end;
      const bool silent = XPortReadTimed(kByteWait, byte, clock_);
      if (silent && !XPortCarrier()) return Ending{kXmodemNoCarrier};
      if (silent) {
        const XmodemRetry retry = machine_.OnTimeout();
        if (retry == XmodemRetry::kAssumeComplete) return Ending{kXmodemSecondEotTimeout};
        end = AnswerError(retry);
      }
      if (pc::rt::KeyPressed()) return Ending{kXmodemOperatorAbort, true};
      if (!silent || end) return end;
    }
  }

  // What the line hears for each of the machine's events.
  std::optional<Ending> Answer(Event event) {
    switch (event) {
      case Event::kNone:
        return {};
      case Event::kFirstEot:
        XPortPutByte(kNak);
        return {};
      case Event::kEnd:
        XPortPutByte(kAck);
        XmodemNote("End of Transmission.");
        return Ending{kXmodemComplete};
      case Event::kCancelled:
        XmodemNote("Xmodem Receive Cancelled.");
        return Ending{kXmodemRemoteCancel};
      case Event::kOutOfSequence:
        return Ending{kXmodemOutOfSequence, true};
      case Event::kGoodBlock:
        KeepBlock();
        return {};
      case Event::kBadCheck:
        do {
          XPortGetByte();
        } while (!XPortRxEmpty());
        return AnswerError(machine_.OnError());
    }
    return {};
  }

  // Written before the ACK: the sender waits for it, so no bytes arrive
  // while the disk is slow, and an ACK means the block is kept.
  void KeepBlock() {
    if (!machine_.duplicate()) {
      file_.Write(machine_.data(), static_cast<uint16_t>(machine_.size()));
      progress_.bytes += static_cast<uint32_t>(machine_.size());
      ++progress_.block;
    }
    XPortPutByte(kAck);
    progress_.block_errors = 0;
    progress_.elapsed = XmodemElapsed(started_, clock_.SecondsOfDay());
    XmodemShowProgress(progress_);
  }

  // Answers an error the machine has counted: NAK, or at its limit the end.
  std::optional<Ending> AnswerError(XmodemRetry retry) {
    ++progress_.error_count;
    if (retry == XmodemRetry::kAgain) XPortPutByte(kNak);
    progress_.block_errors = static_cast<uint16_t>(machine_.errors());
    XmodemShowNumber(XmodemField::kBlockErrors, progress_.block_errors);
    XmodemShowNumber(XmodemField::kErrorCount, progress_.error_count);
    if (retry == XmodemRetry::kGiveUp) return Ending{kXmodemTimeouts, true};
    return {};
  }

  XmodemReceiveMachine& machine_;
  XmodemFile& file_;
  XmodemClock& clock_;
  const double started_;
  XmodemProgress progress_;
};

}  // namespace

uint8_t XmodemReceive(std::string_view file_name, bool use_crc, bool use_1k, XmodemClock& clock) {
  if (!XPortCarrier()) return kXmodemNoCarrier;
  XmodemFile file;
  if (!file.Create(file_name)) return kXmodemFileError;
  XmodemDrawWindow(XmodemTitle(true, use_crc, use_1k));
  XmodemShow(XmodemField::kName, XmodemNameText(file_name));

  XmodemReceiveMachine machine(use_crc);
  const Start start = AskForFirstBlock(machine, clock);
  if (start.ending) return Finish(*start.ending);
  XmodemShow(XmodemField::kBlockCheck, machine.crc() ? "CRC-CCITT" : "Checksum");
  return BlockReceiver(machine, file, clock).Run(start.header);
}

}  // namespace tolvan
