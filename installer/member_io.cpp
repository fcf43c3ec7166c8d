// Block reader, bit reader and output window of one member.
#include "installer/member_io.h"

#include <algorithm>
#include <cstring>

#include "installer/crc32.h"

namespace installer {

void MemberIo::Start(const Member& member, ReadBlock read, WriteBlock write, Progress progress) {
  member_ = member;
  read_ = std::move(read);
  write_ = std::move(write);
  progress_ = std::move(progress);
  input_pos_ = input_count_ = 0;
  left_ = member.compressed_size;
  bits_ = 0;
  held_ = 0;
  ended_ = false;
  count_ = 0;
  total_ = 0;
  crc_ = kCrc32Start;
}

bool MemberIo::LoadBlock() {
  if (left_ == 0) return false;
  const uint16_t want = static_cast<uint16_t>(std::min<uint32_t>(left_, kInputBlock));
  const int32_t got = read_ ? read_(input_, want) : -1;
  if (got <= 0) {
    left_ = 0;
    return false;
  }
  input_pos_ = 0;
  input_count_ = static_cast<uint16_t>(std::min<int32_t>(got, want));
  left_ -= input_count_;
  return true;
}

uint8_t MemberIo::ReadByte() {
  if (held_ >= 8) return static_cast<uint8_t>(ReadBits(8));
  if (input_pos_ == input_count_ && !LoadBlock()) {
    ended_ = true;
    return 0;
  }
  return input_[input_pos_++];
}

void MemberIo::Refill() {
  while (held_ <= 56) {
    if (input_pos_ == input_count_ && !LoadBlock()) return;
    const unsigned room = (64 - held_) / 8;
    const unsigned take = std::min<unsigned>(room, input_count_ - input_pos_);
    for (unsigned i = 0; i < take; ++i) {
      bits_ |= uint64_t{input_[input_pos_ + i]} << (held_ + 8 * i);
    }
    input_pos_ = static_cast<uint16_t>(input_pos_ + take);
    held_ += 8 * take;
  }
}

uint32_t MemberIo::TakeRest() {
  const uint32_t value = static_cast<uint32_t>(bits_);
  bits_ = 0;
  held_ = 0;
  ended_ = true;
  return value;
}

void MemberIo::FlushFull() {
  crc_ = Crc32Update(crc_, buffer_, kWindowSize);
  if (write_) write_(buffer_, kWindowSize);
  count_ = 0;
  if (progress_) progress_();
}

void MemberIo::Finish() {
  if (count_ == 0) return;
  crc_ = Crc32Update(crc_, buffer_, count_);
  if (write_) write_(buffer_, count_);
  count_ = 0;
}

void MemberIo::CopyBackSlow(uint32_t distance, uint32_t length) {
  // Before the start of the member there are only zeros.
  while (length > 0 && total_ < distance) {
    WriteByte(0);
    --length;
  }
  uint32_t from = length > 0 ? (total_ - distance) % kWindowSize : 0;
  while (length > 0) {
    // Move a run that wraps neither the source nor the destination. A
    // source just behind the destination is cut to what is already
    // written, so short distances repeat bytes as a byte-by-byte copy does;
    // a source ahead of the destination (older bytes) moves like memmove.
    uint32_t run = std::min<uint32_t>({length, kWindowSize - from, uint32_t{kWindowSize} - count_});
    if (from < count_) run = std::min<uint32_t>(run, count_ - from);
    std::memmove(buffer_ + count_, buffer_ + from, run);
    count_ = static_cast<uint16_t>(count_ + run);
    total_ += run;
    length -= run;
    from += run;
    if (from == kWindowSize) from = 0;
    if (count_ == kWindowSize) FlushFull();
  }
}

void MemberIo::WriteBytes(const uint8_t* data, size_t count) {
  while (count > 0) {
    const uint16_t n = static_cast<uint16_t>(std::min<size_t>(count, kWindowSize - count_));
    std::memcpy(buffer_ + count_, data, n);
    count_ = static_cast<uint16_t>(count_ + n);
    total_ += n;
    data += n;
    count -= n;
    if (count_ == kWindowSize) FlushFull();
  }
}

void MemberIo::CopyRest() {
  // Bits are never held here: stored data is taken a block at a time.
  for (;;) {
    if (input_pos_ == input_count_ && !LoadBlock()) {
      ended_ = true;
      return;
    }
    uint16_t n = static_cast<uint16_t>(
        std::min<uint32_t>(input_count_ - input_pos_, kWindowSize - count_));
    std::memcpy(buffer_ + count_, input_ + input_pos_, n);
    input_pos_ = static_cast<uint16_t>(input_pos_ + n);
    count_ = static_cast<uint16_t>(count_ + n);
    total_ += n;
    if (count_ == kWindowSize) FlushFull();
  }
}

}  // namespace installer
