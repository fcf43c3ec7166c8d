// Unshrink (ZIP method 1). See unshrink.h for the format notes.
//
// A string is written straight into the output buffer from its last byte
// back, its length known from when its code was made. A string whose chain
// does not have that length (its prefix was freed and made anew, which only
// damaged data or an odd packer gives) is decoded again through the stack,
// by its chain as it stands.
#include "installer/unshrink.h"

#include <memory>

namespace installer {
namespace {

constexpr unsigned kFirstCodeBits = 9;
constexpr unsigned kMaxCodeBits = 13;
constexpr uint16_t kEscape = 256;
constexpr uint16_t kFirstString = 257;
constexpr uint16_t kTableSize = 8192;  // codes 0..8191: what 13 bits can name
constexpr uint16_t kFree = 0xFFFF;     // prefix of a code not in use
constexpr uint16_t kLeafMark = 0x8000;

struct Tables {
  uint16_t prefix[kTableSize];
  uint8_t suffix[kTableSize];
  uint16_t length[kTableSize];  // string length when the code was made
  uint8_t stack[kTableSize];    // one string, built from its last byte backwards
  uint16_t next_free = kFirstString;

  Tables() {
    for (uint16_t c = 0; c < kTableSize; ++c) {
      prefix[c] = c < 256 ? 0 : kFree;
      suffix[c] = static_cast<uint8_t>(c);
      length[c] = 1;
    }
  }

  void FindNextFree(uint16_t from) {
    next_free = from;
    while (next_free < kTableSize && prefix[next_free] != kFree) ++next_free;
  }

  // Frees every string no other string extends. All codes in use are
  // looked at, wherever the lowest free code is.
  void PartialClear() {
    for (uint16_t c = kFirstString; c < kTableSize; ++c) {
      if (prefix[c] != kFree) prefix[c] |= kLeafMark;
    }
    for (uint16_t c = kFirstString; c < kTableSize; ++c) {
      if (prefix[c] == kFree) continue;
      const uint16_t parent = prefix[c] & ~kLeafMark;
      if (parent >= kFirstString && parent < kTableSize && prefix[parent] != kFree) {
        prefix[parent] &= ~kLeafMark;
      }
    }
    for (uint16_t c = kFirstString; c < kTableSize; ++c) {
      if (prefix[c] != kFree && (prefix[c] & kLeafMark)) prefix[c] = kFree;
    }
    FindNextFree(kFirstString);
  }

  // Writes the string of code (with `tail` after it when tail >= 0) into
  // out[0..size-1] from the back; false when the chain is not that long.
  bool WriteDirect(uint16_t code, int tail, uint8_t* out, unsigned size) const {
    unsigned at = size;
    if (tail >= 0) out[--at] = static_cast<uint8_t>(tail);
    while (code >= kFirstString && at > 1) {
      if (prefix[code] == kFree) return false;
      out[--at] = suffix[code];
      code = prefix[code];
    }
    if (code >= kFirstString || at != 1) return false;
    out[0] = suffix[code];
    return true;
  }

  // The same through the stack, following the chain whatever its length;
  // start receives where the string begins in stack.
  DecodeStatus WriteChained(uint16_t code, int tail, unsigned& start) {
    start = kTableSize;
    if (tail >= 0) stack[--start] = static_cast<uint8_t>(tail);
    while (code >= kFirstString) {
      if (prefix[code] == kFree || start == 1) return DecodeStatus::kBadChain;
      stack[--start] = suffix[code];
      code = prefix[code];
    }
    stack[--start] = suffix[code];
    return DecodeStatus::kDone;
  }
};

}  // namespace

DecodeStatus Unshrink(MemberIo& io) {
  auto t = std::make_unique<Tables>();
  unsigned code_bits = kFirstCodeBits;

  uint16_t previous = static_cast<uint16_t>(io.ReadBits(code_bits));
  if (io.ended()) return DecodeStatus::kDone;
  io.WriteByte(static_cast<uint8_t>(previous));
  uint8_t final_byte = static_cast<uint8_t>(previous);

  for (;;) {
    uint16_t code = static_cast<uint16_t>(io.ReadBits(code_bits));
    while (code == kEscape && !io.ended()) {
      const uint32_t what = io.ReadBits(code_bits);
      if (what == 1 && code_bits < kMaxCodeBits) ++code_bits;
      if (what == 2) t->PartialClear();
      code = static_cast<uint16_t>(io.ReadBits(code_bits));
    }
    if (io.ended()) return DecodeStatus::kDone;

    const uint16_t incoming = code;
    int tail = -1;
    if (t->prefix[code] == kFree) {
      // Not yet defined: the string being made, previous string + its first byte.
      tail = final_byte;
      code = previous;
    }
    const unsigned length = t->length[code] + (tail >= 0 ? 1u : 0u);
    uint8_t* out = io.Reserve(length);
    if (out != nullptr && t->WriteDirect(code, tail, out, length)) {
      final_byte = out[0];
      io.Commit(length);
    } else {
      unsigned start;
      if (t->WriteChained(code, tail, start) != DecodeStatus::kDone) return DecodeStatus::kBadChain;
      final_byte = t->stack[start];
      io.WriteBytes(t->stack + start, kTableSize - start);
    }

    if (t->next_free < kTableSize) {
      t->prefix[t->next_free] = previous;
      t->suffix[t->next_free] = final_byte;
      t->length[t->next_free] = static_cast<uint16_t>(
          t->length[previous] < kTableSize ? t->length[previous] + 1 : kTableSize);
      t->FindNextFree(t->next_free + 1);
    }
    previous = incoming;
  }
}

}  // namespace installer
