// Expand (ZIP methods 2 to 5). See expand.h for the format notes.
#include "installer/expand.h"

#include <algorithm>

namespace installer {
namespace {

constexpr uint8_t kLeadByte = 144;
constexpr unsigned kMaxFollowers = 64;

struct FollowerSets {
  uint8_t count[256] = {};
  uint8_t byte[256][kMaxFollowers] = {};
  uint8_t index_bits[256] = {};
};

// Bits of a follower index for a set of n bytes: enough to number them,
// at least 1.
unsigned IndexBits(unsigned n) {
  unsigned bits = 1;
  while ((1u << bits) < n) ++bits;
  return bits;
}

void LoadFollowerSets(MemberIo& io, FollowerSets& sets) {
  for (int value = 255; value >= 0; --value) {
    const unsigned n = io.ReadBits(6);
    sets.count[value] = static_cast<uint8_t>(n);
    sets.index_bits[value] = static_cast<uint8_t>(IndexBits(n));
    for (unsigned i = 0; i < n; ++i) sets.byte[value][i] = static_cast<uint8_t>(io.ReadBits(8));
  }
}

// The second stage: the 144-led run and copy coding.
class Unreducer {
 public:
  explicit Unreducer(int factor)
      : length_mask_(0x7Fu >> (factor - 1)), shift_(8 - factor) {}

  void Take(MemberIo& io, uint8_t byte) {
    switch (state_) {
      case State::kPlain:
        if (byte == kLeadByte) {
          state_ = State::kLead;
        } else {
          io.WriteByte(byte);
        }
        break;
      case State::kLead:
        if (byte == 0) {
          io.WriteByte(kLeadByte);
          state_ = State::kPlain;
        } else {
          v_ = byte;
          length_ = byte & length_mask_;
          state_ = length_ == length_mask_ ? State::kLength : State::kDistance;
        }
        break;
      case State::kLength:
        length_ += byte;
        state_ = State::kDistance;
        break;
      case State::kDistance: {
        const uint32_t distance = ((uint32_t{v_} >> shift_) << 8 | byte) + 1;
        io.CopyBack(distance, std::min(length_ + 3, io.remaining()));
        state_ = State::kPlain;
        break;
      }
    }
  }

 private:
  enum class State { kPlain, kLead, kLength, kDistance };
  const unsigned length_mask_;
  const unsigned shift_;
  State state_ = State::kPlain;
  uint8_t v_ = 0;
  uint32_t length_ = 0;
};

}  // namespace

DecodeStatus Expand(MemberIo& io, int factor) {
  factor = std::clamp(factor, 1, 4);
  FollowerSets sets;
  LoadFollowerSets(io, sets);
  Unreducer second(factor);
  uint8_t last = 0;
  while (io.remaining() > 0 && !io.ended()) {
    uint8_t byte;
    if (sets.count[last] == 0 || io.ReadBits(1) == 1) {
      byte = static_cast<uint8_t>(io.ReadBits(8));
    } else {
      // An index past the set's count (damaged data) stays inside the row.
      byte = sets.byte[last][io.ReadBits(sets.index_bits[last])];
    }
    if (io.ended()) break;
    second.Take(io, byte);
    last = byte;
  }
  return DecodeStatus::kDone;
}

}  // namespace installer
