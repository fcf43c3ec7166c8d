// Unshrink (ZIP method 1). See unshrink.h for the format notes.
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
  uint8_t stack[kTableSize];  // one string, last byte first
  uint16_t next_free = kFirstString;

  Tables() {
    for (uint16_t c = 0; c < kTableSize; ++c) {
      prefix[c] = c < 256 ? 0 : kFree;
      suffix[c] = static_cast<uint8_t>(c);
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
    unsigned depth = 0;
    if (t->prefix[code] == kFree) {
      // Not yet defined: the string being made, previous string + its first byte.
      t->stack[depth++] = final_byte;
      code = previous;
    }
    while (code >= kFirstString) {
      if (t->prefix[code] == kFree || depth == kTableSize - 1) return DecodeStatus::kBadChain;
      t->stack[depth++] = t->suffix[code];
      code = t->prefix[code];
    }
    final_byte = t->suffix[code];
    t->stack[depth++] = final_byte;
    while (depth > 0) io.WriteByte(t->stack[--depth]);

    if (t->next_free < kTableSize) {
      t->prefix[t->next_free] = previous;
      t->suffix[t->next_free] = final_byte;
      t->FindNextFree(t->next_free + 1);
    }
    previous = incoming;
  }
}

}  // namespace installer
