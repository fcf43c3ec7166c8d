// The XModem sender in three phases: waiting for the receiver's NAK or
// 'C', sending the file in 128- or 1024-byte blocks until each is
// acknowledged, then the EOT. The send state machine reads the answers;
// this file does the I/O, the file and the window.
#include <cstring>
#include <optional>

#include "platform/cpu.h"
#include "platform/runtime.h"
#include "transfer/xmodem.h"
#include "transfer/xmodem_clock.h"
#include "transfer/xmodem_file.h"
#include "transfer/xmodem_window.h"
#include "transfer/xport.h"

namespace tolvan {
namespace {

using namespace xmodem;
using Event = XmodemSendMachine::Event;

void SendBytes(const std::vector<uint8_t>& bytes) {
  for (uint8_t b : bytes) XPortPutByte(b);
  while (!XPortTxEmpty()) pc::HaltFor(1'000'000);
}

// Waits for the receiver to ask for the start. A key ends the wait, which
// a chattering line could otherwise prolong without end. The result when
// the transfer ends here.
std::optional<uint8_t> AwaitStart(XmodemSendMachine& machine, XmodemClock& clock) {
  bool silent = false;
  for (;;) {
    if (pc::rt::KeyPressed()) return kXmodemOperatorAbort;
    uint8_t byte = 0;
    silent = XPortReadTimed(kSenderStartWait, byte, clock);
    if (silent || machine.Feed(byte) == Event::kStart) break;
  }
  if (!XPortCarrier()) return kXmodemNoCarrier;
  if (silent) {
    SendBytes({kCan, kCan});
    return kXmodemTimeouts;
  }
  return {};
}

class BlockSender {
 public:
  BlockSender(XmodemSendMachine& machine, XmodemFile& file, uint32_t size, XmodemClock& clock, bool use_1k)
      : machine_(machine), file_(file), clock_(clock), use_1k_(use_1k), size_(size),
        started_(clock.SecondsOfDay()) {
    progress_.block = 1;
  }

  // Every block of the file, each until it is acknowledged: the result
  // when the transfer ends before the EOT.
  std::optional<uint8_t> SendBlocks() {
    uint8_t number = 1;
    uint16_t block_size = 0;
    while ((block_size = ReadBlock()) != 0) {
      const std::vector<uint8_t> block = XmodemBlock(number, buffer_, block_size, machine_.crc());
      if (const auto end = SendUntilTaken(block, block_size)) return end;
      ++number;
      ++progress_.block;
    }
    return {};
  }

  // The EOT, again after each answer other than ACK.
  uint8_t SendEot() {
    for (;;) {
      if (pc::rt::KeyPressed()) return kXmodemOperatorAbort;
      SendBytes({kEot});
      machine_.EotSent();
      uint8_t answer = 0;
      if (XPortReadTimed(kByteWait, answer, clock_)) return XPortCarrier() ? kXmodemTimeouts : kXmodemNoCarrier;
      if (machine_.Feed(answer) == Event::kAck) return kXmodemComplete;
    }
  }

 private:
  // 1024 bytes with 1K while that many remain, otherwise 128, padded with
  // SUB; 0 at the end of the file.
  uint16_t ReadBlock() {
    std::memset(buffer_, kSub, sizeof buffer_);
    if (use_1k_ && size_ >= position_ && size_ - position_ >= 1024) {
      position_ += file_.Read(buffer_, 1024);
      return 1024;
    }
    const uint16_t got = file_.Read(buffer_, 128);
    position_ += got;
    return got == 0 ? 0 : 128;
  }

  std::optional<uint8_t> SendUntilTaken(const std::vector<uint8_t>& block, uint16_t block_size) {
    for (;;) {
      SendBytes(block);
      machine_.BlockSent();
      Event answer = Event::kNone;
      if (const auto end = AwaitAnswer(answer)) return end;
      if (answer == Event::kNak) {
        ++progress_.error_count;
      } else if (answer == Event::kAck) {
        progress_.bytes += block_size;
      }
      progress_.block_errors = static_cast<uint16_t>(machine_.errors());
      progress_.elapsed = XmodemElapsed(started_, clock_.SecondsOfDay());
      XmodemShowProgress(progress_);
      if (answer == Event::kAck) return {};
      if (answer == Event::kCancelled) return kXmodemRemoteCancel;
    }
  }

  // The receiver's answer to a block; kNone when the wait ended in silence
  // (the block goes out again). The result when a key or the line ends it.
  std::optional<uint8_t> AwaitAnswer(Event& answer) {
    for (;;) {
      if (pc::rt::KeyPressed()) return kXmodemOperatorAbort;
      if (!XPortCarrier()) return kXmodemNoCarrier;
      uint8_t byte = 0;
      if (XPortReadTimed(kByteWait, byte, clock_)) {
        if (!XPortCarrier()) return kXmodemNoCarrier;
        return {};
      }
      answer = machine_.Feed(byte);
      if (answer != Event::kNone) return {};
    }
  }

  XmodemSendMachine& machine_;
  XmodemFile& file_;
  XmodemClock& clock_;
  const bool use_1k_;
  const uint32_t size_;
  const double started_;
  uint32_t position_ = 0;
  uint8_t buffer_[1024];
  XmodemProgress progress_;
};

}  // namespace

uint8_t XmodemSend(std::string_view file_name, bool use_crc, bool use_1k, XmodemClock& clock) {
  if (!XPortCarrier()) return kXmodemNoCarrier;
  XmodemFile file;
  if (!file.OpenForReading(file_name)) return kXmodemFileError;

  XmodemSendMachine machine(use_crc);
  if (const auto end = AwaitStart(machine, clock)) return *end;
  const uint32_t size = file.Size();
  BlockSender sender(machine, file, size, clock, use_1k);
  XmodemDrawWindow(XmodemTitle(false, machine.crc(), use_1k));
  XmodemShow(XmodemField::kName, XmodemNameText(file_name));
  XmodemShowNumber(XmodemField::kTotalBytes, size);
  XmodemShow(XmodemField::kBlockCheck, machine.crc() ? "CRC-CCITT" : "Checksum");
  if (const auto end = sender.SendBlocks()) return *end;
  return sender.SendEot();
}

}  // namespace tolvan
