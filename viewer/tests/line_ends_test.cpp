// Bulk line-end counting against a byte-by-byte count, on text dense with
// CR and LF so that pairs fall across every 64-byte boundary.
#include "viewer/line_ends.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace qs::line_ends {
namespace {

// Reference count: a CR ends a line, and an LF does so unless it follows a CR, so CR LF counts
// once. `crBefore` stands for the byte before the data. With it set, the bytes LF, a, CR, LF give
// 1: the first LF belongs to the earlier CR and the last to the CR beside it.
int32_t CountByBytes(const std::vector<uint8_t>& data, bool crBefore) {
  int32_t count = 0;
  for (size_t i = 0; i < data.size(); ++i) {
    const bool afterCr = i > 0 ? data[i - 1] == kCr : crBefore;
    if (data[i] == kCr || (data[i] == kLf && !afterCr)) ++count;
  }
  return count;
}

TEST(LineEnds, BulkCountsMatchByteByByte) {
  std::mt19937 random(3);
  const uint8_t alphabet[] = {kCr, kLf, 'a', 'b'};
  for (int round = 0; round < 200; ++round) {
    // Both counters take a number of 64-byte blocks, so the length must be a multiple of 64, here
    // 64 to 512 bytes.
    std::vector<uint8_t> data(64 * (1 + random() % 8));
    for (auto& b : data) b = alphabet[random() % 4];
    for (bool crBefore : {false, true}) {
      const int32_t expected = CountByBytes(data, crBefore);
      // Each counter needs its own flag: it goes in as `crBefore` and comes out telling whether
      // the last byte was a CR, ready for the next run of blocks.
      bool fast = crBefore, portable = crBefore;
      EXPECT_EQ(CountEnds(data.data(), data.size() / 64, fast), expected) << round;
      EXPECT_EQ(CountEndsPortable(data.data(), data.size() / 64, portable), expected) << round;
      EXPECT_EQ(fast, data.back() == kCr);
      EXPECT_EQ(portable, data.back() == kCr);
    }
  }
}

TEST(LineEnds, FindFirst) {
  std::vector<uint8_t> data(100, 'x');
  EXPECT_EQ(FindFirst(data.data(), 0, data.size()), 100u);
  data[70] = kLf;
  data[40] = kCr;
  EXPECT_EQ(FindFirst(data.data(), 0, data.size()), 40u);
  EXPECT_EQ(FindFirst(data.data(), 41, data.size()), 70u);
  EXPECT_EQ(FindFirst(data.data(), 41, 70), 70u);
}

}  // namespace
}  // namespace qs::line_ends
