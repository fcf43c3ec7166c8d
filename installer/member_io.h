// The input and output machinery one ZIP member is unpacked through: the
// block reader over the member's compressed bytes with its bit reader
// (least significant bit first), and the output buffer that collects what
// the decoders write, folds it into the running CRC, hands it on in full
// buffers and, holding the last 8193 bytes written, serves as the sliding
// window for expand and explode.
//
// Where the bytes come from and go is given as functions, so the decoders
// run the same over DOS handles and over memory in tests.
//
// The bit reader keeps up to 64 bits ahead instead of one byte; the end of
// data is still reported exactly when a read wants more bits than the
// member has, so every decoder stops where it would with a byte at a time.
// A failed or empty block read ends the member's data: a truncated archive
// or a read error must not leave the reader handing out stale bytes.
#pragma once
#include <cstdint>
#include <functional>

namespace installer {

// How a decoder ended. Data that simply runs out counts as done: the CRC
// check says whether what came out is right. The others mean the data
// cannot be decoded further; the decoder stops and the CRC check reports
// the member.
enum class DecodeStatus {
  kDone,
  kBadTree,   // explode: a code table that does not describe its values
  kBadCode,   // explode: bits that match no code of a table
  kBadChain,  // unshrink: a code whose string refers to a free code or loops
};

class MemberIo {
 public:
  // Compressed data is read in blocks of this size. (512 bytes on the PC;
  // the size changes nothing but the number of DOS calls.)
  static constexpr uint16_t kInputBlock = 16384;
  static constexpr uint16_t kWindowSize = 8193;

  // Reads up to count bytes; returns the number read, 0 at the end, -1 on error.
  using ReadBlock = std::function<int32_t(uint8_t* buffer, uint16_t count)>;
  using WriteBlock = std::function<void(const uint8_t* data, uint16_t count)>;
  using Progress = std::function<void()>;

  struct Member {
    uint16_t flags = 0;
    uint32_t compressed_size = 0;
    uint32_t uncompressed_size = 0;
  };

  // Resets the reader, the output buffer and the running CRC for a member.
  void Start(const Member& member, ReadBlock read, WriteBlock write, Progress progress = {});

  uint16_t flags() const { return member_.flags; }

  // ---- Input ----
  // Set when a read wanted more data than the member has.
  bool ended() const { return ended_; }
  // One byte (0 once the data has ended).
  uint8_t ReadByte();
  // n bits (1..32), first bit read in bit 0. At the end of data the bits
  // that were left, zeros above, and ended() is set.
  uint32_t ReadBits(unsigned n) {
    if (held_ < n) {
      Refill();
      if (held_ < n) return TakeRest();
    }
    const uint32_t value = static_cast<uint32_t>(bits_ & ((uint64_t{1} << n) - 1));
    bits_ >>= n;
    held_ -= n;
    return value;
  }
  // Looks at the next n bits (1..32) without taking them; zeros beyond the
  // end of data. held_bits() then says how many of them are real.
  uint32_t PeekBits(unsigned n) {
    if (held_ < n) Refill();
    return static_cast<uint32_t>(bits_ & ((uint64_t{1} << n) - 1));
  }
  unsigned held_bits() const { return held_; }
  // Takes n bits seen with PeekBits; more than are held ends the data.
  void DropBits(unsigned n) {
    if (n > held_) {
      TakeRest();
      return;
    }
    bits_ >>= n;
    held_ -= n;
  }

  // ---- Output ----
  void WriteByte(uint8_t byte) {
    buffer_[count_] = byte;
    ++total_;
    if (++count_ == kWindowSize) FlushFull();
  }
  // Writes count bytes at once.
  void WriteBytes(const uint8_t* data, size_t count);
  // Room for n more bytes in the output buffer before it must be handed
  // on: the place to write them, or nullptr. Commit(n) then takes them.
  uint8_t* Reserve(uint32_t n) { return count_ + n <= kWindowSize ? buffer_ + count_ : nullptr; }
  void Commit(uint32_t n) {
    count_ = static_cast<uint16_t>(count_ + n);
    total_ += n;
    if (count_ == kWindowSize) FlushFull();
  }
  // Writes length bytes taken from distance bytes back in the output
  // (1..kWindowSize); positions before the start of the member give 0.
  // Overlapping copies repeat bytes, as a byte-by-byte copy does.
  void CopyBack(uint32_t distance, uint32_t length) {
    // Most copies are short and wrap nothing: a forward byte loop, which
    // repeats overlapping bytes as it should.
    if (distance <= total_ && distance <= count_ && count_ + length < kWindowSize) {
      uint8_t* to = buffer_ + count_;
      const uint8_t* from = to - distance;
      for (uint32_t i = 0; i < length; ++i) to[i] = from[i];
      count_ = static_cast<uint16_t>(count_ + length);
      total_ += length;
      return;
    }
    CopyBackSlow(distance, length);
  }
  // Stored members: every remaining input byte to the output.
  void CopyRest();
  // Hands on what is left in the output buffer.
  void Finish();

  uint32_t total() const { return total_; }
  // Bytes still wanted to reach the uncompressed size.
  uint32_t remaining() const {
    return total_ < member_.uncompressed_size ? member_.uncompressed_size - total_ : 0;
  }
  // The member's CRC-32 over everything handed on so far (complemented).
  uint32_t crc() const { return ~crc_; }

 private:
  void CopyBackSlow(uint32_t distance, uint32_t length);
  bool LoadBlock();
  void Refill();
  uint32_t TakeRest();
  void FlushFull();

  Member member_;
  ReadBlock read_;
  WriteBlock write_;
  Progress progress_;

  uint8_t input_[kInputBlock] = {};
  uint16_t input_pos_ = 0, input_count_ = 0;
  uint32_t left_ = 0;  // compressed bytes not yet read into input_
  uint64_t bits_ = 0;
  unsigned held_ = 0;
  bool ended_ = false;

  uint8_t buffer_[kWindowSize] = {};
  uint16_t count_ = 0;  // always total_ modulo kWindowSize
  uint32_t total_ = 0;
  uint32_t crc_ = 0;
};

}  // namespace installer
