// Explode (ZIP method 6). See explode.h for the format notes.
#include "installer/explode.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace installer {
namespace {

constexpr unsigned kLookupBits = 9;  // codes up to this long are found in one step
constexpr unsigned kMaxCodeBits = 16;

uint16_t Reverse16(uint16_t v) {
  v = static_cast<uint16_t>((v >> 1 & 0x5555) | (v & 0x5555) << 1);
  v = static_cast<uint16_t>((v >> 2 & 0x3333) | (v & 0x3333) << 2);
  v = static_cast<uint16_t>((v >> 4 & 0x0F0F) | (v & 0x0F0F) << 4);
  return static_cast<uint16_t>(v >> 8 | v << 8);
}

class CodeTable {
 public:
  enum class Read { kOk, kBad, kEnded };

  // Reads the table's description for values 0..size-1 and builds the codes.
  Read Load(MemberIo& io, unsigned size) {
    const unsigned pairs = io.ReadBits(8) + 1;
    count_ = 0;
    for (unsigned i = 0; i < pairs; ++i) {
      const unsigned bits = io.ReadBits(4) + 1;
      const unsigned repeat = io.ReadBits(4) + 1;
      if (io.ended()) return Read::kEnded;
      if (count_ + repeat > size) return Read::kBad;
      for (unsigned r = 0; r < repeat; ++r) {
        entries_[count_] = {0, static_cast<uint8_t>(count_), static_cast<uint8_t>(bits)};
        ++count_;
      }
    }
    if (count_ != size) return Read::kBad;
    AssignCodes();
    BuildLookup();
    return Read::kOk;
  }

  // The value of the next code, or -1 when the bits match no code. At the
  // end of data returns 0 with io.ended() set.
  int Decode(MemberIo& io) const {
    const uint32_t next = io.PeekBits(kMaxCodeBits);
    uint16_t hit = first_[next & ((1u << first_bits_) - 1)];
    if (hit & kSecondLevel) {
      hit = second_[(hit & ~kSecondLevel) + ((next >> first_bits_) & ((1u << second_bits_) - 1))];
    }
    unsigned bits = hit >> 8;
    if (hit == 0) {
      if (io.held_bits() >= max_bits_) return -1;
      bits = max_bits_;  // any code would need more bits than are left
    }
    io.DropBits(bits);
    return io.ended() ? 0 : hit & 0xFF;
  }

 private:
  struct Entry {
    uint16_t code;  // bit-reversed: the first bit read is bit 0
    uint8_t value;
    uint8_t bits;
  };
  static constexpr uint16_t kSecondLevel = 0x8000;  // first_ slot: offset into second_

  // Shannon-Fano codes: sorted by (length, value), handed out from the last
  // entry back as left-aligned 16-bit numbers, then reversed.
  void AssignCodes() {
    std::stable_sort(entries_, entries_ + count_,
                     [](const Entry& a, const Entry& b) { return a.bits < b.bits; });
    uint16_t code = 0, step = 0;
    unsigned last_bits = 0;
    for (unsigned i = count_; i-- > 0;) {
      code = static_cast<uint16_t>(code + step);
      if (entries_[i].bits != last_bits) {
        last_bits = entries_[i].bits;
        step = static_cast<uint16_t>(1u << (16 - last_bits));
      }
      entries_[i].code = Reverse16(code);
    }
    max_bits_ = entries_[count_ - 1].bits;
  }

  // Two levels: the first lookup_bits_ bits pick a slot holding a code of
  // up to that length (bits << 8 | value) or a block of second_ indexed by
  // the following bits. Each slot holds the first entry in the sorted order
  // whose code the bits begin with, as a walk bit by bit would meet them.
  // A code whose reversed form does not fit its length can never match and
  // is left out.
  void BuildLookup() {
    first_bits_ = std::min(max_bits_, kLookupBits);
    second_bits_ = max_bits_ - first_bits_;
    std::fill(first_, first_ + (1u << first_bits_), uint16_t{0});
    second_.clear();
    for (unsigned i = count_; i-- > 0;) {
      const Entry& e = entries_[i];
      if (e.code >> e.bits) continue;
      const uint16_t packed = static_cast<uint16_t>(e.bits << 8 | e.value);
      if (e.bits <= first_bits_) {
        for (unsigned slot = e.code; slot < (1u << first_bits_); slot += 1u << e.bits) {
          first_[slot] = packed;
        }
        continue;
      }
      uint16_t& head = first_[e.code & ((1u << first_bits_) - 1)];
      if (head != 0 && !(head & kSecondLevel)) continue;  // a shorter code wins
      if (head == 0) {
        head = static_cast<uint16_t>(kSecondLevel | second_.size());
        second_.resize(second_.size() + (1u << second_bits_), 0);
      }
      const unsigned rest_bits = e.bits - first_bits_;
      uint16_t* block = second_.data() + (head & ~kSecondLevel);
      for (unsigned slot = e.code >> first_bits_; slot < (1u << second_bits_);
           slot += 1u << rest_bits) {
        block[slot] = packed;
      }
    }
  }

  Entry entries_[256] = {};
  unsigned count_ = 0;
  unsigned max_bits_ = 0;
  unsigned first_bits_ = 0, second_bits_ = 0;
  uint16_t first_[1u << kLookupBits] = {};
  std::vector<uint16_t> second_;
};

struct Trees {
  CodeTable literal, length, distance;
};

}  // namespace

DecodeStatus Explode(MemberIo& io) {
  const bool big_dictionary = io.flags() & 0x02;
  const bool literal_tree = io.flags() & 0x04;
  const unsigned low_bits = big_dictionary ? 7 : 6;
  const uint32_t min_length = literal_tree ? 3 : 2;

  auto trees = std::make_unique<Trees>();
  for (auto [table, size] : {std::pair{&trees->literal, 256u}, std::pair{&trees->length, 64u},
                             std::pair{&trees->distance, 64u}}) {
    if (table == &trees->literal && !literal_tree) continue;
    switch (table->Load(io, size)) {
      case CodeTable::Read::kOk: break;
      case CodeTable::Read::kBad: return DecodeStatus::kBadTree;
      case CodeTable::Read::kEnded: return DecodeStatus::kDone;
    }
  }

  while (io.remaining() > 0 && !io.ended()) {
    if (io.ReadBits(1) == 1) {
      const int byte = literal_tree ? trees->literal.Decode(io) : static_cast<int>(io.ReadBits(8));
      if (byte < 0) return DecodeStatus::kBadCode;
      if (io.ended()) break;
      io.WriteByte(static_cast<uint8_t>(byte));
      continue;
    }
    const uint32_t low = io.ReadBits(low_bits);
    const int high = trees->distance.Decode(io);
    if (high < 0) return DecodeStatus::kBadCode;
    const int code = trees->length.Decode(io);
    if (code < 0) return DecodeStatus::kBadCode;
    uint32_t length = static_cast<uint32_t>(code) + min_length;
    if (code == 63) length += io.ReadBits(8);
    if (io.ended()) break;
    const uint32_t distance = (static_cast<uint32_t>(high) << low_bits | low) + 1;
    io.CopyBack(distance, std::min(length, io.remaining()));
  }
  return DecodeStatus::kDone;
}

}  // namespace installer
