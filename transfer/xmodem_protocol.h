// The XModem protocol without I/O: the control characters, the block as it
// goes on the line, and the receiver's byte-by-byte state machine.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "transfer/xmodem_crc.h"

namespace tolvan {

namespace xmodem {
inline constexpr uint8_t kSoh = 0x01, kStx = 0x02, kEot = 0x04, kAck = 0x06, kNak = 0x15,
                         kCan = 0x18, kCrcStart = 'C', kSub = 0x1A;
}  // namespace xmodem

// Result codes of a transfer.
enum XmodemResult : uint8_t {
  kXmodemComplete = 0,
  kXmodemFileError = 1,
  kXmodemOperatorAbort = 2,
  kXmodemRemoteCancel = 3,
  kXmodemTimeouts = 4,
  kXmodemOutOfSequence = 5,
  kXmodemSecondEotTimeout = 6,
  kXmodemNoCarrier = 7,
  kXmodemBadDirection = 252,
  kXmodemBadPort = 255,
};

// One block on the line: SOH (128 data bytes) or STX (1024), the block
// number, 255 minus it, the data, then the CRC high byte first or the sum.
std::vector<uint8_t> XmodemBlock(uint8_t number, const uint8_t* data, size_t size, bool crc);

// The receiver's state machine: one byte per step. The caller does the
// I/O the returned event asks for.
class XmodemReceiveMachine {
 public:
  enum class State { kAwaitHeader, kBlockNumber, kBlockComplement, kData, kCheck, kAbort };
  enum class Event {
    kNone,
    kFirstEot,     // send NAK
    kEnd,          // second EOT: send ACK; complete
    kCancelled,    // two CAN in a row
    kGoodBlock,    // send ACK; write data() unless duplicate()
    kBadCheck,     // purge the line, then the error step
    kOutOfSequence,  // neither the expected block nor a repeat of the last
  };

  explicit XmodemReceiveMachine(bool crc) : crc_(crc) {}

  Event Feed(uint8_t byte);
  // After a timeout or a bad check the next byte must be a header.
  void AwaitHeader() { state_ = State::kAwaitHeader; }
  void SetCrc(bool crc) { crc_ = crc; }

  State state() const { return state_; }
  bool crc() const { return crc_; }
  int eot_count() const { return eot_; }
  bool duplicate() const { return duplicate_; }
  size_t size() const { return size_; }
  const uint8_t* data() const { return data_; }
  uint8_t last_good() const { return last_good_; }

 private:
  bool crc_;
  State state_ = State::kAwaitHeader;
  int can_ = 0, eot_ = 0;
  bool duplicate_ = false;
  size_t size_ = 128, index_ = 0;
  uint8_t number_ = 0, last_good_ = 0;
  XmodemCrc running_crc_;
  uint8_t sum_ = 0;
  int check_bytes_ = 0;
  uint16_t received_check_ = 0;
  uint8_t data_[1024] = {};
};

}  // namespace tolvan
