// Finding the bytes that end lines (CR and LF) in a block of text, 16 bytes
// at a time where the processor has SSE2 (32 with AVX2 for counting), a byte
// at a time elsewhere.
#pragma once
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qs::line_ends {

inline constexpr uint8_t kCr = 0x0D, kLf = 0x0A;

inline bool IsEnd(uint8_t byte) { return byte == kCr || byte == kLf; }

// Bit i is set when data[i] is a CR or a LF, for the 16 bytes at data.
inline uint32_t Mask16(const uint8_t* data) {
#if defined(__SSE2__)
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
  const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(kCr)),
                                    _mm_cmpeq_epi8(bytes, _mm_set1_epi8(kLf)));
  return static_cast<uint32_t>(_mm_movemask_epi8(ends));
#else
  uint32_t mask = 0;
  for (int i = 0; i < 16; ++i) mask |= static_cast<uint32_t>(IsEnd(data[i])) << i;
  return mask;
#endif
}

// Offset of the first CR or LF in data[from, end), or end when there is none.
inline size_t FindFirst(const uint8_t* data, size_t from, size_t end) {
  size_t at = from;
  for (; at + 16 <= end; at += 16) {
    if (uint32_t mask = Mask16(data + at)) return at + static_cast<size_t>(__builtin_ctz(mask));
  }
  for (; at < end; ++at)
    if (IsEnd(data[at])) return at;
  return end;
}

// Set bits of a word, without needing the processor's population count.
inline int CountBits(uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555ull);
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<int>((x * 0x0101010101010101ull) >> 56);
}

// For up to 64 bytes at data: bit i of cr / lf is set when data[i] is a CR / LF.
inline void Masks64(const uint8_t* data, size_t count, uint64_t& cr, uint64_t& lf) {
  cr = lf = 0;
  size_t at = 0;
#if defined(__SSE2__)
  for (; at + 16 <= count; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    cr |= uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(kCr))))} << at;
    lf |= uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(kLf))))} << at;
  }
#endif
  for (; at < count; ++at) {
    cr |= uint64_t{data[at] == kCr} << at;
    lf |= uint64_t{data[at] == kLf} << at;
  }
}

// The line ends in `chunks` runs of 64 bytes at data: every CR, and every
// LF that does not follow a CR. crBefore says whether the byte before data
// is a CR, and comes back saying it of the last byte.
int32_t CountEnds(const uint8_t* data, size_t chunks, bool& crBefore);
// The same without AVX2, for any processor.
int32_t CountEndsPortable(const uint8_t* data, size_t chunks, bool& crBefore);

// The line ends among the 64 bits of CR and LF positions, given whether a
// CR stands before bit 0.
inline uint64_t Ends(uint64_t cr, uint64_t lf, bool crBefore) {
  return cr | (lf & ~(cr << 1 | (crBefore ? 1 : 0)));
}

}  // namespace qs::line_ends
