// Counting line ends in bulk (see line_ends.h), with AVX2 where the
// processor has it.
#include "viewer/line_ends.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Counts line ends in runs of 64 bytes, turning each run into one bit mask for CRs and one for
// LFs. CountEnds picks the AVX2 or the portable loop once and keeps to it. Both must give the same
// count and leave the same crBefore, which carries a CR at the end of one run into the next.
#define QS_HAVE_AVX2_PATH 1
#endif

namespace qs::line_ends {

int32_t CountEndsPortable(const uint8_t* data, size_t chunks, bool& crBefore) {
  int32_t count = 0;
  for (size_t i = 0; i < chunks; ++i, data += 64) {
    uint64_t cr, lf;
    Masks64(data, 64, cr, lf);
    count += CountBits(Ends(cr, lf, crBefore));
    crBefore = cr >> 63;
  }
  return count;
}

namespace {

#if QS_HAVE_AVX2_PATH
// The attribute allows AVX2 code in this function alone, so it may run only after the processor
// check in ChooseCounter.
__attribute__((target("avx2,popcnt"))) int32_t CountEndsAvx2(const uint8_t* data, size_t chunks, bool& crBefore) {
  const __m256i crs = _mm256_set1_epi8(kCr), lfs = _mm256_set1_epi8(kLf);
  int32_t count = 0;
  uint64_t carry = crBefore ? 1 : 0;
  for (size_t i = 0; i < chunks; ++i, data += 64) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + 32));
    // The cast to 32 bits stops a set top bit from being sign-extended over the upper half.
    const uint64_t cr = uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, crs)))} |
                        uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, crs)))} << 32;
    const uint64_t lf = uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, lfs)))} |
                        uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, lfs)))} << 32;
    // The shift moves each CR onto the byte after it: a CR at bit 4 masks out a LF at bit 5, and
    // the pair counts once.
    count += static_cast<int32_t>(__builtin_popcountll(cr | (lf & ~(cr << 1 | carry))));
    carry = cr >> 63;
  }
  crBefore = carry != 0;
  return count;
}
#endif

using Counter = int32_t (*)(const uint8_t*, size_t, bool&);

Counter ChooseCounter() {
#if QS_HAVE_AVX2_PATH
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt")) return CountEndsAvx2;
#endif
  return CountEndsPortable;
}

}  // namespace

int32_t CountEnds(const uint8_t* data, size_t chunks, bool& crBefore) {
  static const Counter counter = ChooseCounter();
  return counter(data, chunks, crBefore);
}

}  // namespace qs::line_ends
