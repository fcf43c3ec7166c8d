// Scripted XModem far ends for the transfer tests: a receiver that takes
// our blocks and answers as the test says, and a sender that sends a plan
// of blocks and reacts to our ACK, NAK and 'C'. Both run inside the far
// end's byte callback, so they answer at line speed.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "transfer/tests/xmodem_test_support.h"
#include "transfer/xmodem_crc.h"
#include "transfer/xmodem_protocol.h"

namespace tolvan::testing {

inline std::string Str(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// Takes the blocks we send. reply(n, number) is the answer to the n-th block
// on the line (0-based, repeats included); "" is silence. EOTs get eot_reply.
class RemoteReceiver {
 public:
  struct Block {
    uint8_t header = 0, number = 0, complement = 0;
    std::string data;
    bool check_ok = false;
  };

  RemoteReceiver(FarEnd& line, bool crc) : line_(line), crc_(crc) {
    line_.on_byte = [this](uint8_t b) { OnByte(b); };
  }
  ~RemoteReceiver() { line_.on_byte = nullptr; }

  std::function<std::string(int n, uint8_t number)> reply;
  std::string eot_reply = "\x06";

  std::vector<Block> blocks;  // every block on the line
  std::string accepted;       // data of the blocks answered with ACK
  int eots = 0;

 private:
  void OnByte(uint8_t b) {
    if (buffer_.empty()) {
      if (b == xmodem::kEot) {
        ++eots;
        line_.Push(eot_reply);
        return;
      }
      if (b != xmodem::kSoh && b != xmodem::kStx) return;  // stray bytes (CAN ...)
    }
    buffer_ += static_cast<char>(b);
    const size_t size = static_cast<uint8_t>(buffer_[0]) == xmodem::kSoh ? 128 : 1024;
    if (buffer_.size() < 3 + size + (crc_ ? 2 : 1)) return;
    Block block;
    block.header = static_cast<uint8_t>(buffer_[0]);
    block.number = static_cast<uint8_t>(buffer_[1]);
    block.complement = static_cast<uint8_t>(buffer_[2]);
    block.data = buffer_.substr(3, size);
    const auto* d = reinterpret_cast<const uint8_t*>(block.data.data());
    if (crc_) {
      const uint16_t crc = XmodemCrcOf(d, size);
      block.check_ok = static_cast<uint8_t>(buffer_[3 + size]) == crc >> 8 &&
                       static_cast<uint8_t>(buffer_[4 + size]) == (crc & 0xFF);
    } else {
      block.check_ok = static_cast<uint8_t>(buffer_[3 + size]) == XmodemSumOf(d, size);
    }
    buffer_.clear();
    const std::string answer = reply ? reply(static_cast<int>(blocks.size()), block.number) : "\x06";
    if (!answer.empty() && answer[0] == xmodem::kAck) accepted += block.data;
    blocks.push_back(block);
    line_.Push(answer);
  }

  FarEnd& line_;
  bool crc_;
  std::string buffer_;
};

// Sends data in blocks of block_size when asked with NAK (checksum) or, if
// it takes CRC, 'C'. plan lists the blocks (0-based) in the order they go
// out, each after the ACK of the one before; NAK repeats one. shape(block,
// attempt, bytes) may change what goes on the line ("" = silence).
class RemoteSender {
 public:
  RemoteSender(FarEnd& line, std::string data, size_t block_size, bool takes_crc)
      : line_(line), data_(std::move(data)), size_(block_size), takes_crc_(takes_crc) {
    const size_t n = (data_.size() + size_ - 1) / size_;
    for (size_t i = 0; i < n; ++i) plan.push_back(static_cast<int>(i));
    line_.on_byte = [this](uint8_t b) { OnByte(b); };
  }
  ~RemoteSender() { line_.on_byte = nullptr; }

  std::vector<int> plan;
  std::function<std::string(int block, int attempt, std::string bytes)> shape;
  int eots_to_send = 2;  // a sender that stops after the first leaves us waiting

  std::string heard;  // what we sent, as the far end saw it
  bool crc = false, done = false;

  std::string BlockBytes(int block) const {
    std::string chunk = data_.substr(static_cast<size_t>(block) * size_, size_);
    chunk.resize(size_, static_cast<char>(xmodem::kSub));
    return Str(XmodemBlock(static_cast<uint8_t>(block + 1), reinterpret_cast<const uint8_t*>(chunk.data()),
                           size_, crc));
  }

 private:
  void Send() {
    if (step_ >= plan.size()) {
      state_ = State::kEot;
      eots_sent_ = 1;
      line_.Push(xmodem::kEot);
      return;
    }
    const int block = plan[step_];
    std::string bytes = BlockBytes(block);
    if (shape) bytes = shape(block, attempt_, bytes);
    ++attempt_;
    line_.Push(bytes);
  }

  void OnByte(uint8_t b) {
    heard += static_cast<char>(b);
    switch (state_) {
      case State::kStart:
        if (b == xmodem::kNak || (b == xmodem::kCrcStart && takes_crc_)) {
          crc = b == xmodem::kCrcStart;
          state_ = State::kSending;
          Send();
        }
        break;
      case State::kSending:
        if (b == xmodem::kAck) {
          ++step_;
          attempt_ = 0;
          Send();
        } else if (b == xmodem::kNak) {
          Send();
        }
        break;
      case State::kEot:
        if (b == xmodem::kNak && eots_sent_ < eots_to_send) {
          ++eots_sent_;
          line_.Push(xmodem::kEot);
        } else if (b == xmodem::kAck) {
          done = true;
        }
        break;
    }
  }

  enum class State { kStart, kSending, kEot };
  FarEnd& line_;
  std::string data_;
  size_t size_;
  bool takes_crc_;
  State state_ = State::kStart;
  size_t step_ = 0;
  int attempt_ = 0, eots_sent_ = 0;
};

}  // namespace tolvan::testing
