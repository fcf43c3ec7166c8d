// XModem blocks and the two sides' state machines.
#include "transfer/xmodem_protocol.h"

namespace tolvan {

using namespace xmodem;

// Builds outgoing blocks and decides what each incoming byte means to the receiver or the sender.
// The receiver walks from header through number, complement, data and check back to the header;
// its caller does the I/O for each event and reports silence through the timeout calls. The sender
// reads a byte by what went out last, so BlockSent or EotSent must follow each transmission.
std::vector<uint8_t> XmodemBlock(uint8_t number, const uint8_t* data, size_t size, bool crc) {
  std::vector<uint8_t> block;
  // Three bytes before the data and at most two check bytes after it.
  block.reserve(size + 5);
  block.push_back(size == 1024 ? kStx : kSoh);
  block.push_back(number);
  block.push_back(static_cast<uint8_t>(255 - number));
  block.insert(block.end(), data, data + size);
  if (crc) {
    const uint16_t c = XmodemCrcOf(data, size);
    block.push_back(static_cast<uint8_t>(c >> 8));
    block.push_back(static_cast<uint8_t>(c));
  } else {
    block.push_back(XmodemSumOf(data, size));
  }
  return block;
}

XmodemReceiveMachine::Event XmodemReceiveMachine::Feed(uint8_t b) {
  switch (state_) {
    case State::kAwaitHeader:
      if (b == kSoh || b == kStx) {
        can_ = eot_ = 0;
        duplicate_ = false;
        size_ = b == kSoh ? 128 : 1024;
        state_ = State::kBlockNumber;
      } else if (b == kEot) {
        can_ = 0;
        if (++eot_ == 2) return Event::kEnd;
        return Event::kFirstEot;
      } else if (b == kCan) {
        if (++can_ == 2) return Event::kCancelled;
      } else {
        eot_ = can_ = 0;
        duplicate_ = false;
      }
      return Event::kNone;
    case State::kBlockNumber:
      number_ = b;
      state_ = State::kBlockComplement;
      return Event::kNone;
    case State::kBlockComplement:
      // Number 5 needs 250 here; otherwise the search for a header restarts without counting an
      // error.
      if (b != static_cast<uint8_t>(255 - number_)) {
        state_ = State::kAwaitHeader;
        return Event::kNone;
      }
      // The cast makes 0 follow 255; last_good_ starts at 0, so the first block expected is 1.
      if (number_ == static_cast<uint8_t>(last_good_ + 1)) {
        duplicate_ = false;
      } else if (number_ == last_good_) {
        duplicate_ = true;
      } else {
        state_ = State::kAbort;
        return Event::kOutOfSequence;
      }
      index_ = 0;
      running_crc_.Reset();
      sum_ = 0;
      state_ = State::kData;
      return Event::kNone;
    case State::kData:
      data_[index_++] = b;
      if (crc_) {
        running_crc_.Update(b);
      } else {
        sum_ = static_cast<uint8_t>(sum_ + b);
      }
      // Leaving at size_ keeps index_ within the 1024-byte buffer.
      if (index_ == size_) {
        state_ = State::kCheck;
        check_bytes_ = 0;
        received_check_ = 0;
      }
      return Event::kNone;
    case State::kCheck: {
      bool good;
      if (crc_) {
        if (check_bytes_++ == 0) {
          // High byte first: 0x12, then 0x34, gives 0x1234.
          received_check_ = static_cast<uint16_t>(b << 8);
          return Event::kNone;
        }
        received_check_ = static_cast<uint16_t>(received_check_ + b);
        good = received_check_ == running_crc_.Value();
      } else {
        good = b == sum_;
      }
      state_ = State::kAwaitHeader;
      // A repeat passes even with a bad check, since its data was accepted before; the good-block
      // event lets the caller acknowledge it again.
      if (!good && !duplicate_) return Event::kBadCheck;
      last_good_ = number_;
      errors_ = 0;
      return Event::kGoodBlock;
    }
    case State::kAbort:
      return Event::kNone;
  }
  return Event::kNone;
}

void XmodemReceiveMachine::StartWaitTimedOut() {
  if (++start_timeouts_ == kCrcRequests) crc_ = false;
}

XmodemRetry XmodemReceiveMachine::OnTimeout() {
  return eot_ == 1 ? XmodemRetry::kAssumeComplete : OnError();
}

XmodemRetry XmodemReceiveMachine::OnError() {
  state_ = State::kAwaitHeader;
  // Errors 1 to 10 in a row ask again, the 11th gives up.
  return ++errors_ < kErrorLimit ? XmodemRetry::kAgain : XmodemRetry::kGiveUp;
}

XmodemSendMachine::Event XmodemSendMachine::Feed(uint8_t b) {
  switch (state_) {
    case State::kAwaitStart:
      if (b != kNak && !(b == kCrcStart && crc_offered_)) return Event::kNone;
      crc_ = b == kCrcStart;
      return Event::kStart;
    case State::kAwaitAnswer:
      if (b == kAck) {
        errors_ = 0;
        return Event::kAck;
      }
      if (b == kNak) {
        ++errors_;
        return Event::kNak;
      }
      // Any other byte breaks the run, so only adjacent CANs cancel.
      cans_ = b == kCan ? cans_ + 1 : 0;
      return cans_ == 2 ? Event::kCancelled : Event::kNone;
    case State::kAwaitEotAnswer:
      return b == kAck ? Event::kAck : Event::kNak;
  }
  return Event::kNone;
}

void XmodemSendMachine::BlockSent() {
  // errors_ is left alone, so NAKs add up over resends until an ACK clears them.
  state_ = State::kAwaitAnswer;
  cans_ = 0;
}

}  // namespace tolvan
