// Helpers for writing the interpreters' state machines as data: a state is a
// list of byte ranges, each with an entry (what to do, where to go), turned
// at compile time into a dense 256-entry table. Command sets (CSI finals,
// AVATAR command bytes) are sorted lists of single bytes with a default.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace tolvan::emu {

template <typename Entry>
struct ByteRange {
  uint8_t first;
  uint8_t last;
  Entry entry;
};

template <typename Entry>
using ByteTable = std::array<Entry, 256>;

// True when the ranges are in order, do not overlap and cover 0x00..0xFF.
template <typename Entry, size_t N>
constexpr bool CoversEveryByte(const ByteRange<Entry> (&ranges)[N]) {
  int next = 0;
  for (const auto& r : ranges) {
    if (r.first != next || r.last < r.first) return false;
    next = r.last + 1;
  }
  return next == 256;
}

template <typename Entry, size_t N>
constexpr ByteTable<Entry> BuildByteTable(const ByteRange<Entry> (&ranges)[N]) {
  ByteTable<Entry> table{};
  for (const auto& r : ranges)
    for (int b = r.first; b <= r.last; ++b) table[static_cast<size_t>(b)] = r.entry;
  return table;
}

template <typename Entry>
struct ByteCommand {
  uint8_t byte;
  Entry entry;
};

// True when the command bytes are strictly ascending (sorted, no repeats).
template <typename Entry, size_t N>
constexpr bool SortedAndUnique(const ByteCommand<Entry> (&commands)[N]) {
  for (size_t i = 1; i < N; ++i)
    if (commands[i - 1].byte >= commands[i].byte) return false;
  return true;
}

template <typename Entry, size_t N>
constexpr ByteTable<Entry> BuildCommandTable(const ByteCommand<Entry> (&commands)[N],
                                             Entry otherwise) {
  ByteTable<Entry> table{};
  for (auto& e : table) e = otherwise;
  for (const auto& c : commands) table[c.byte] = c.entry;
  return table;
}

}  // namespace tolvan::emu
