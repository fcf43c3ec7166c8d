// The XModem sender: waits for the receiver's NAK or 'C', sends the file in
// 128- or 1024-byte blocks until each is acknowledged, then the EOT.
#include <cstring>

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

void SendBytes(const std::vector<uint8_t>& bytes) {
  for (uint8_t b : bytes) XPortPutByte(b);
  while (!XPortTxEmpty()) pc::HaltFor(1'000'000);
}

struct Reply {
  bool timed_out = false;
  uint8_t byte = 0;
  int cans = 0;
};

}  // namespace

uint8_t XmodemSend(std::string_view file_name, bool use_crc, bool use_1k) {
  if (!XPortCarrier()) return kXmodemNoCarrier;
  XmodemFile file;
  if (!file.OpenForReading(file_name)) return kXmodemFileError;

  // The receiver asks for the start: NAK for checksum blocks, 'C' for CRC.
  // A key ends the wait, which a chattering line could otherwise prolong
  // without end.
  uint8_t start = 0;
  bool timed_out;
  for (;;) {
    if (pc::rt::KeyPressed()) return kXmodemOperatorAbort;
    timed_out = XPortReadTimed(30, start);
    if (timed_out || start == kNak || (use_crc && start == kCrcStart)) break;
  }
  if (!XPortCarrier()) return kXmodemNoCarrier;
  if (timed_out) {
    SendBytes({kCan, kCan});
    return kXmodemTimeouts;
  }
  use_crc = start == kCrcStart;

  const uint32_t size = file.Size();
  const double started = XmodemSecondsOfDay();
  XmodemDrawWindow(XmodemTitle(false, use_crc, use_1k));
  XmodemShow(XmodemField::kName, XmodemNameText(file_name));
  XmodemShowNumber(XmodemField::kTotalBytes, size);
  XmodemShow(XmodemField::kBlockCheck, use_crc ? "CRC-CCITT" : "Checksum");

  uint8_t number = 1;
  XmodemProgress progress;
  progress.block = 1;
  uint32_t position = 0;
  uint8_t buffer[1024];
  for (;;) {
    std::memset(buffer, kSub, sizeof buffer);
    uint16_t block_size;
    if (use_1k && size >= position && size - position >= 1024) {
      block_size = 1024;
      position += file.Read(buffer, 1024);
    } else {
      const uint16_t got = file.Read(buffer, 128);
      if (got == 0) break;
      position += got;
      block_size = 128;
    }
    const std::vector<uint8_t> block = XmodemBlock(number, buffer, block_size, use_crc);
    Reply reply;
    for (;;) {
      SendBytes(block);
      reply = {};
      for (;;) {
        if (pc::rt::KeyPressed()) return kXmodemOperatorAbort;
        if (!XPortCarrier()) return kXmodemNoCarrier;
        reply.timed_out = XPortReadTimed(10, reply.byte);
        reply.cans = !reply.timed_out && reply.byte == kCan ? reply.cans + 1 : 0;
        if (reply.timed_out || reply.byte == kAck || reply.byte == kNak || reply.cans == 2) break;
      }
      const bool ack = !reply.timed_out && reply.byte == kAck;
      if (!reply.timed_out && reply.byte == kNak) {
        ++progress.block_errors;
        ++progress.error_count;
      } else if (ack) {
        progress.block_errors = 0;
        progress.bytes += block_size;
      }
      progress.elapsed = XmodemElapsed(started, XmodemSecondsOfDay());
      XmodemShowProgress(progress);
      if (ack || reply.cans == 2) break;
    }
    if (reply.cans == 2) return kXmodemRemoteCancel;
    ++number;
    ++progress.block;
  }

  for (;;) {
    if (pc::rt::KeyPressed()) return kXmodemOperatorAbort;
    SendBytes({kEot});
    uint8_t answer = 0;
    if (XPortReadTimed(10, answer)) return kXmodemTimeouts;
    if (answer == kAck) return kXmodemComplete;
  }
}

}  // namespace tolvan
