// The XModem protocol without I/O: the control characters, the waits and
// limits, the block as it goes on the line, and the two sides' state
// machines: the receiver's reading of blocks byte by byte with its retry
// policy, and the sender's reading of the receiver's answers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "transfer/xmodem_crc.h"

namespace tolvan {

namespace xmodem {
inline constexpr uint8_t kSoh = 0x01, kStx = 0x02, kEot = 0x04, kAck = 0x06, kNak = 0x15,
                         kCan = 0x18, kCrcStart = 'C', kSub = 0x1A;

// Waits in seconds of the time of day.
inline constexpr int kStartWait = 3;         // the receiver, for the first block after each 'C'
inline constexpr int kByteWait = 10;         // for the next byte of a block, an answer, the EOT's answer
inline constexpr int kSenderStartWait = 30;  // the sender, for the receiver's NAK or 'C'
// The receiver asks for CRC blocks before this many silent start waits,
// then for checksum blocks.
inline constexpr int kCrcRequests = 3;
// The receiver's errors in a row (silent waits, bad checks) that end the
// transfer; each before it is answered with NAK.
inline constexpr int kErrorLimit = 11;

inline constexpr bool IsBlockHeader(uint8_t b) { return b == kSoh || b == kStx; }
}  // namespace xmodem

// What the receiver does after a wait that ended in silence or a bad block.
enum class XmodemRetry {
  kAgain,           // sends NAK and awaits the block again
  kGiveUp,          // ends the transfer with kXmodemTimeouts
  kAssumeComplete,  // after one EOT: ends it with kXmodemSecondEotTimeout
};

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
// I/O the returned event asks for; the machine also keeps the start's
// request and the count of errors in a row.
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

  // The start, while crc(): 'C' goes out before the first wait and after
  // each silent one; the kCrcRequests-th silent wait turns to checksum
  // blocks (crc() false), which the receiver then asks for with one NAK.
  void StartWaitTimedOut();

  // A wait for the next byte ended in silence: kAssumeComplete after the
  // first EOT, otherwise an error as OnError counts it.
  XmodemRetry OnTimeout();
  // A bad check or a silent wait: the next byte must be a header. kAgain
  // (answer NAK) until the kErrorLimit-th error in a row, then kGiveUp.
  XmodemRetry OnError();

  State state() const { return state_; }
  bool crc() const { return crc_; }
  bool duplicate() const { return duplicate_; }
  size_t size() const { return size_; }
  const uint8_t* data() const { return data_; }
  uint8_t last_good() const { return last_good_; }
  int errors() const { return errors_; }  // in a row, since the last good block

 private:
  bool crc_;
  State state_ = State::kAwaitHeader;
  int start_timeouts_ = 0, errors_ = 0;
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

// The sender's state machine: it reads the receiver's start request, then
// the answer to each block and to the EOT. The caller sends.
class XmodemSendMachine {
 public:
  enum class State { kAwaitStart, kAwaitAnswer, kAwaitEotAnswer };
  enum class Event {
    kNone,
    kStart,      // NAK, or 'C' when CRC is offered: crc() says which
    kAck,        // the block, or the EOT, is taken
    kNak,        // send the block (or the EOT) again
    kCancelled,  // two CAN in a row
  };

  // crc_offered: a 'C' from the receiver gets CRC blocks; without it only
  // NAK starts the transfer.
  explicit XmodemSendMachine(bool crc_offered) : crc_offered_(crc_offered) {}

  Event Feed(uint8_t byte);
  // A block went out: its answer is awaited, with no CAN counted yet.
  void BlockSent();
  // The EOT went out: ACK ends the transfer, anything else asks for the EOT again.
  void EotSent() { state_ = State::kAwaitEotAnswer; }

  State state() const { return state_; }
  bool crc() const { return crc_; }
  int errors() const { return errors_; }  // NAKs of the current block

 private:
  bool crc_offered_, crc_ = false;
  State state_ = State::kAwaitStart;
  int cans_ = 0, errors_ = 0;
};

}  // namespace tolvan
