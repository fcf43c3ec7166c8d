// LZW packer for ZIP method 1. See shrink.h.
#include "installer/shrink.h"

#include <memory>

namespace installer {
namespace {

// Packs bytes as LZW codes. Shrink lengthens the current string while StringTable knows it with
// one more byte; when it does not, the string's code goes out through BitSink and Add records the
// longer string. The table must see the same additions and clears, in the same order, as the
// reader's, or later codes would name other strings. Codes 0 to 255 are the bytes themselves and
// 256 is the escape.
constexpr uint16_t kEscape = 256;
constexpr uint16_t kFirstString = 257;
constexpr uint16_t kCodes = 8192;
constexpr unsigned kMaxBits = 13;
constexpr uint16_t kFree = 0xFFFF;
constexpr uint32_t kSlots = 1u << 15;  // hash slots, at most a quarter used

class BitSink {
 public:
  explicit BitSink(std::vector<uint8_t>& out) : out_(out) {}
  void Put(uint32_t value, unsigned bits) {
    // Codes fill each byte from its low bit up; at most 7 bits wait between calls.
    pending_ |= uint64_t{value} << held_;
    held_ += bits;
    while (held_ >= 8) {
      out_.push_back(static_cast<uint8_t>(pending_));
      pending_ >>= 8;
      held_ -= 8;
    }
  }
  void Flush() {
    if (held_ > 0) out_.push_back(static_cast<uint8_t>(pending_));
    held_ = 0;
  }

 private:
  std::vector<uint8_t>& out_;
  uint64_t pending_ = 0;
  unsigned held_ = 0;
};

// The string table as the unshrinker keeps it, plus a hash from
// (prefix, byte) to code for finding the longest match.
class StringTable {
 public:
  StringTable() : slot_key_(new uint32_t[kSlots]), slot_code_(new uint16_t[kSlots]) {
    for (uint16_t c = 0; c < kCodes; ++c) prefix_[c] = c < 256 ? 0 : kFree;
    free_count_ = kCodes - kFirstString;
    ClearHash();
  }

  // Returns 0 for no match, which cannot be mistaken for a string, as those start at 257.
  uint16_t Find(uint16_t prefix, uint8_t byte) const {
    const uint32_t key = Key(prefix, byte);
    for (uint32_t s = Slot(key); slot_key_[s] != kEmpty; s = (s + 1) & (kSlots - 1)) {
      if (slot_key_[s] == key) return slot_code_[s];
    }
    return 0;
  }

  unsigned free_count() const { return free_count_; }

  // The unshrinker's step after each code: prefix + byte takes the lowest
  // free code.
  void Add(uint16_t prefix, uint8_t byte) {
    if (free_count_ == 0) return;
    const uint16_t code = next_free_;
    prefix_[code] = prefix;
    suffix_[code] = byte;
    --free_count_;
    // After a clear the pair may still have a surviving code. The new code is used up all the
    // same, but the hash keeps the older one.
    if (Find(prefix, byte) == 0) Insert(Key(prefix, byte), code);
    while (next_free_ < kCodes && prefix_[next_free_] != kFree) ++next_free_;
  }

  // Frees every string no other string extends, as the unshrinker does.
  void PartialClear() {
    // Marked before anything is freed, so one clear takes only the present leaves: with 257 as AB
    // and 259 as ABA, 259 goes and 257 stays until a later clear.
    bool has_child[kCodes] = {};
    for (uint16_t c = kFirstString; c < kCodes; ++c) {
      if (prefix_[c] != kFree && prefix_[c] >= kFirstString) has_child[prefix_[c]] = true;
    }
    // Emptying single slots would break the probe chains that pass over them, so the hash is
    // rebuilt from the survivors.
    ClearHash();
    free_count_ = 0;
    next_free_ = kCodes;
    for (uint16_t c = kFirstString; c < kCodes; ++c) {
      if (prefix_[c] != kFree && !has_child[c]) prefix_[c] = kFree;
      if (prefix_[c] == kFree) {
        ++free_count_;
        if (next_free_ == kCodes) next_free_ = c;
      } else {
        Insert(Key(prefix_[c], suffix_[c]), c);
      }
    }
  }

 private:
  static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
  static uint32_t Key(uint16_t prefix, uint8_t byte) { return uint32_t{prefix} << 8 | byte; }
  static uint32_t Slot(uint32_t key) { return (key * 2654435761u) >> (32 - 15); }
  void Insert(uint32_t key, uint16_t code) {
    uint32_t s = Slot(key);
    while (slot_key_[s] != kEmpty) s = (s + 1) & (kSlots - 1);
    slot_key_[s] = key;
    slot_code_[s] = code;
  }
  void ClearHash() {
    for (uint32_t i = 0; i < kSlots; ++i) slot_key_[i] = kEmpty;
  }

  uint16_t prefix_[kCodes];
  uint8_t suffix_[kCodes] = {};
  uint16_t next_free_ = kFirstString;
  unsigned free_count_ = 0;
  std::unique_ptr<uint32_t[]> slot_key_;
  std::unique_ptr<uint16_t[]> slot_code_;
};

}  // namespace

std::vector<uint8_t> Shrink(const uint8_t* data, size_t size) {
  std::vector<uint8_t> out;
  if (size == 0) return out;
  BitSink sink(out);
  auto table = std::make_unique<StringTable>();
  unsigned bits = 9;
  auto emit = [&](uint16_t code) {
    // The escape pair goes out at the old width: at 9 bits, code 600 becomes 256 and 1 in 9 bits
    // each, then 600 in 10.
    while (code >= (1u << bits) && bits < kMaxBits) {
      sink.Put(kEscape, bits);
      sink.Put(1, bits);
      ++bits;
    }
    sink.Put(code, bits);
  };

  uint16_t current = data[0];
  bool single_then_clear = false;  // the table just filled up
  for (size_t i = 1; i < size; ++i) {
    const uint8_t byte = data[i];
    if (single_then_clear) {
      emit(current);  // a single byte
      sink.Put(kEscape, bits);
      sink.Put(2, bits);
      table->PartialClear();
      table->Add(current, byte);
      single_then_clear = false;
      current = byte;
      continue;
    }
    if (const uint16_t longer = table->Find(current, byte)) {
      current = longer;
      continue;
    }
    emit(current);
    table->Add(current, byte);
    // If the input ends here, the last code goes out with no clear after it.
    single_then_clear = table->free_count() == 0;
    current = byte;
  }
  emit(current);
  sink.Flush();
  return out;
}

}  // namespace installer
