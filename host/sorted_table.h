// Lookup tables whose cases are data: entries with a `key` member, in
// strictly ascending order (checked at compile time with SortedByKey),
// searched by halving.
#pragma once
#include <algorithm>
#include <cstddef>
#include <iterator>

namespace host {

template <typename Entry, size_t N>
constexpr bool SortedByKey(const Entry (&table)[N]) {
  for (size_t i = 1; i < N; ++i)
    if (!(table[i - 1].key < table[i].key)) return false;
  return true;
}

// The entry with this key, or null.
template <typename Entry, size_t N, typename Key>
constexpr const Entry* FindByKey(const Entry (&table)[N], const Key& key) {
  const Entry* it = std::lower_bound(std::begin(table), std::end(table), key,
                                     [](const Entry& e, const Key& k) { return e.key < k; });
  return it != std::end(table) && !(key < it->key) ? it : nullptr;
}

}  // namespace host
