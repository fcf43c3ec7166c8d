// The decoders against archives made by the old compressors (Info-ZIP unzip
// and the stored CRC-32 as references), against hand-made streams for the
// cases those archives do not show, and against damaged data.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "installer/expand.h"
#include "installer/explode.h"
#include "installer/methods.h"
#include "installer/tests/zip_test_support.h"
#include "installer/unshrink.h"

namespace installer {
namespace {

using testing::BitWriter;
using testing::Bytes;
using testing::Decoded;
using testing::RawMember;
using testing::RunDecoder;

Decoded Unpack(const Bytes& zip, const RawMember& m, size_t chunk = 512) {
  const Method* method = FindMethod(m.method);
  if (!method) return {};
  const Bytes data(zip.begin() + static_cast<ptrdiff_t>(m.data_offset),
                   zip.begin() + static_cast<ptrdiff_t>(m.data_offset + m.compressed));
  return RunDecoder(data, m.flags, m.size,
                    [&](MemberIo& io) { return method->unpack(io, method->argument); }, chunk);
}

const char* const kArchives[] = {
    "commons-compress/SHRUNK.ZIP",
    "commons-compress/imploding-4Kdict-2trees.zip",
    "commons-compress/imploding-8Kdict-3trees.zip",
    "commons-compress/lorem-ipsum-implode.zip",
    "commons-compress/moby-imploded.zip",
    "sharpcompress/Zip.shrink.zip",
    "sharpcompress/Zip.reduce1.zip",
    "sharpcompress/Zip.reduce2.zip",
    "sharpcompress/Zip.reduce3.zip",
    "sharpcompress/Zip.reduce4.zip",
    "sharpcompress/Zip.implode.zip",
    "sharpcompress/Zip.none.zip",
};

// Every member decodes to its stored size and CRC; the members unzip
// supports (all but reduced ones) are byte-identical to `unzip -p`.
TEST(Decoders, RealArchivesMatchUnzipAndStoredCrc) {
  SKIP_WITHOUT_ZIP_FIXTURES();
  const bool unzip = testing::HaveUnzip();
  if (!unzip) std::fprintf(stderr, "unzip not found: checking stored CRCs only\n");
  std::set<uint16_t> methods_seen;
  for (const char* name : kArchives) {
    SCOPED_TRACE(name);
    const auto path = testing::ZipFixtures() / name;
    const Bytes zip = testing::ReadWholeFile(path);
    const auto members = testing::LocalMembers(zip);
    ASSERT_FALSE(members.empty());
    Bytes ours;
    for (const RawMember& m : members) {
      SCOPED_TRACE(m.name);
      const Decoded d = Unpack(zip, m);
      EXPECT_EQ(d.status, DecodeStatus::kDone);
      EXPECT_EQ(d.bytes.size(), m.size);
      EXPECT_EQ(d.crc, m.crc);
      EXPECT_EQ(d.progress, static_cast<int>(m.size / MemberIo::kWindowSize));
      methods_seen.insert(m.method);
      if (m.method < 2 || m.method > 5) ours.insert(ours.end(), d.bytes.begin(), d.bytes.end());
    }
    if (unzip) {
      Bytes reference;
      ASSERT_TRUE(testing::UnzipPipe(path, reference));
      EXPECT_TRUE(ours == reference) << "output differs from unzip -p (" << ours.size()
                                     << " bytes against " << reference.size() << ")";
    }
  }
  EXPECT_EQ(methods_seen, (std::set<uint16_t>{0, 1, 2, 3, 4, 5, 6}));
}

// Block boundaries are invisible: input served one and three bytes at a
// time gives the same output for every method.
TEST(Decoders, ShortReadsGiveTheSameOutput) {
  SKIP_WITHOUT_ZIP_FIXTURES();
  for (const char* name : {"sharpcompress/Zip.reduce3.zip", "sharpcompress/Zip.implode.zip",
                           "commons-compress/imploding-4Kdict-2trees.zip"}) {
    const Bytes zip = testing::ReadWholeFile(testing::ZipFixtures() / name);
    for (const RawMember& m : testing::LocalMembers(zip)) {
      SCOPED_TRACE(std::string(name) + " " + m.name);
      const Decoded whole = Unpack(zip, m);
      for (size_t chunk : {1, 3}) EXPECT_TRUE(Unpack(zip, m, chunk).bytes == whole.bytes);
    }
  }
}

// ---- Unshrink ----

Decoded RunUnshrink(const Bytes& data) {
  return RunDecoder(data, 0, 0, [](MemberIo& io) { return Unshrink(io); });
}

TEST(Unshrink, SelfExtendingCode) {
  BitWriter w;
  for (uint32_t code : {65u, 66u, 257u, 259u}) w.Put(code, 9);
  const Decoded d = RunUnshrink(w.bytes());
  EXPECT_EQ(std::string(d.bytes.begin(), d.bytes.end()), "ABABABA");
}

TEST(Unshrink, EscapesWidenCodesUpToThirteenBits) {
  BitWriter w;
  w.Put('A', 9);
  unsigned bits = 9;
  for (int i = 0; i < 5; ++i) {  // the fifth widening is ignored
    w.Put(256, bits);
    w.Put(1, bits);
    bits = std::min(bits + 1, 13u);
  }
  w.Put('B', 13);
  w.Put(257, 13);  // "AB", made when 'B' came
  const Decoded d = RunUnshrink(w.bytes());
  EXPECT_EQ(std::string(d.bytes.begin(), d.bytes.end()), "ABAB");
}

TEST(Unshrink, PartialClearFreesLeavesOnly) {
  // A, B (257 = "AB"), 257 (258 = "BA"), 257 (259 = "ABA"). The clear frees
  // the leaves 258 and 259 and keeps 257, which 259 extended; new strings
  // then take 258 ("AB" + 'C') and 259 ("C" + 'A') again.
  BitWriter w;
  for (uint32_t code : {65u, 66u, 257u, 257u, 256u, 2u, 67u, 258u, 259u}) w.Put(code, 9);
  const Decoded d = RunUnshrink(w.bytes());
  EXPECT_EQ(d.status, DecodeStatus::kDone);
  EXPECT_EQ(std::string(d.bytes.begin(), d.bytes.end()), "ABABABCABCCA");
}

TEST(Unshrink, DamagedChainsStopInsteadOfRunningAway) {
  BitWriter w;
  w.Put(300, 9);  // a first code that names no string
  w.Put(400, 9);  // undefined: "previous + its first byte" with a previous that is free
  const Decoded d = RunUnshrink(w.bytes());
  EXPECT_EQ(d.status, DecodeStatus::kBadChain);
  EXPECT_EQ(d.bytes.size(), 1u);
}

// ---- Expand ----

// Follower sets: empty except the given rows.
BitWriter ReducedStream(const std::map<int, Bytes>& sets = {}) {
  BitWriter w;
  for (int v = 255; v >= 0; --v) {
    auto it = sets.find(v);
    w.Put(it == sets.end() ? 0 : static_cast<uint32_t>(it->second.size()), 6);
    if (it != sets.end()) {
      for (uint8_t b : it->second) w.Put(b, 8);
    }
  }
  return w;
}

Decoded RunExpand(const BitWriter& w, int factor, uint32_t size) {
  return RunDecoder(w.bytes(), 0, size, [&](MemberIo& io) { return Expand(io, factor); });
}

TEST(Expand, LeadByteZeroIsALiteral144) {
  BitWriter w = ReducedStream();
  for (uint32_t b : {88u, 144u, 0u, 89u}) w.Put(b, 8);
  const Decoded d = RunExpand(w, 1, 3);
  EXPECT_EQ(d.bytes, (Bytes{'X', 144, 'Y'}));
}

TEST(Expand, LongestCopyAtLargestDistanceForFactorFour) {
  BitWriter w = ReducedStream();
  Bytes expected;
  for (int i = 0; i < 4096; ++i) {
    const uint8_t b = static_cast<uint8_t>(i * 7 % 256 == 144 ? 1 : i * 7 % 256);
    expected.push_back(b);
    w.Put(b, 8);
  }
  for (uint32_t b : {144u, 0xFFu, 255u, 255u}) w.Put(b, 8);  // length 15+255+3, distance 4096
  expected.insert(expected.end(), expected.begin(), expected.begin() + 273);
  const Decoded d = RunExpand(w, 4, static_cast<uint32_t>(expected.size()));
  EXPECT_TRUE(d.bytes == expected);
}

TEST(Expand, CopiesRepeatOverlapAndReachBeforeTheStartAsZeros) {
  // Factor 2: V = 0x45 -> length 5 + 3, distance (1 << 8 | 0) + 1 = 257.
  BitWriter w = ReducedStream();
  for (uint32_t b : {97u, 98u, 144u, 0x45u, 0u}) w.Put(b, 8);
  for (uint32_t b : {144u, 0x03u, 1u}) w.Put(b, 8);  // 6 bytes from 2 back: "ab" repeated
  const Decoded d = RunExpand(w, 2, 2 + 8 + 6);
  Bytes expected{'a', 'b'};
  expected.insert(expected.end(), 8, 0);
  for (int i = 0; i < 3; ++i) expected.insert(expected.end(), {0, 0});
  EXPECT_EQ(d.bytes, expected);
}

TEST(Expand, FollowerIndexesAndOutputStopsAtTheSize) {
  // Row 0 (the byte before the first) holds 3 followers: 2-bit indexes.
  // Row 'q' holds 1 follower: a 1-bit index.
  BitWriter w = ReducedStream({{0, {'p', 'q', 'r'}}, {'q', {'u'}}});
  w.PutBit(0);
  w.Put(1, 2);  // row 0, index 1: 'q'
  w.PutBit(0);
  w.Put(0, 1);  // row 'q', index 0: 'u'
  w.Put('!', 8);  // row 'u' is empty: plain 8 bits, no flag
  w.Put('?', 8);
  w.Put('?', 8);  // beyond the size: not written
  const Decoded d = RunExpand(w, 3, 4);
  EXPECT_EQ(std::string(d.bytes.begin(), d.bytes.end()), "qu!?");
}

// ---- Explode ----

// A tree giving every one of `count` values the same length: codes are
// then value-ordered from the top, value v having code count-1-v.
void PutFlatTree(BitWriter& w, unsigned count, unsigned bits) {
  w.Put(count / 16 - 1, 8);
  for (unsigned i = 0; i < count / 16; ++i) {
    w.Put(bits - 1, 4);
    w.Put(15, 4);
  }
}

Decoded RunExplode(const BitWriter& w, uint16_t flags, uint32_t size) {
  return RunDecoder(w.bytes(), flags, size, [](MemberIo& io) { return Explode(io); });
}

TEST(Explode, FourKilobytesTwoTreesLongestMatch) {
  BitWriter w;
  PutFlatTree(w, 64, 6);  // lengths
  PutFlatTree(w, 64, 6);  // distances
  w.PutBit(1);
  w.Put('Z', 8);  // a raw literal
  w.PutBit(0);
  w.Put(0, 6);          // distance low bits
  w.PutCode(63 - 0, 6);  // distance high 0: distance 1
  w.PutCode(63 - 63, 6); // length code 63 ...
  w.Put(255, 8);         // ... + 255: 2 + 63 + 255
  const Decoded d = RunExplode(w, 0, 1 + 320);
  EXPECT_EQ(d.status, DecodeStatus::kDone);
  EXPECT_EQ(d.bytes, Bytes(321, 'Z'));
}

TEST(Explode, EightKilobytesThreeTreesAndMatchBeforeTheStart) {
  BitWriter w;
  PutFlatTree(w, 256, 8);  // literals
  PutFlatTree(w, 64, 6);
  PutFlatTree(w, 64, 6);
  w.PutBit(1);
  w.PutCode(255 - 'k', 8);
  w.PutBit(0);
  w.Put(1, 7);           // low bits 1
  w.PutCode(63 - 1, 6);  // high 1: distance (1 << 7 | 1) + 1 = 130 back
  w.PutCode(63 - 1, 6);  // length 1 + 3
  const Decoded d = RunExplode(w, 0x06, 5);
  EXPECT_EQ(d.status, DecodeStatus::kDone);
  EXPECT_EQ(d.bytes, (Bytes{'k', 0, 0, 0, 0}));
}

TEST(Explode, TreesThatDoNotDescribeTheirValuesAreRefused) {
  for (unsigned values : {48u, 80u}) {  // too few, too many for a 64-value tree
    BitWriter w;
    w.Put(values / 16 - 1, 8);
    for (unsigned i = 0; i < values / 16; ++i) {
      w.Put(5, 4);
      w.Put(15, 4);
    }
    w.Put(0, 32);
    EXPECT_EQ(RunExplode(w, 0, 10).status, DecodeStatus::kBadTree) << values << " values";
  }
}

TEST(Explode, BitsMatchingNoCodeStop) {
  // Lengths: value 0 has 1 bit, 1..63 have 12 bits: an incomplete tree
  // (the codes 0 and 000000000000..000000111110 as handed out) leaves the
  // pattern of twelve 1 bits matching nothing.
  BitWriter w;
  w.Put(4, 8);  // five pairs
  w.Put(0, 4);
  w.Put(0, 4);  // value 0: 1 bit
  for (int i = 0; i < 3; ++i) {
    w.Put(11, 4);
    w.Put(15, 4);
  }
  w.Put(11, 4);
  w.Put(14, 4);  // values 1..63: 12 bits
  PutFlatTree(w, 64, 6);
  w.PutBit(0);
  w.Put(0, 6);
  w.PutCode(63, 6);            // distance 0
  w.PutCode(0xFFF, 12);        // no such length code
  const Decoded d = RunExplode(w, 0, 100);
  EXPECT_EQ(d.status, DecodeStatus::kBadCode);
}

// The byte interface the decoders share: a stored member copied byte by
// byte (ReadByte and WriteByte until the data ends) comes out whole, across
// input blocks and short reads, also after bytes taken as bits.
TEST(MemberIo, ByteByByteCopyEndsWithTheData) {
  Bytes data(2 * MemberIo::kInputBlock + 77);
  std::mt19937 random(7);
  for (auto& b : data) b = static_cast<uint8_t>(random());
  const auto size = static_cast<uint32_t>(data.size());
  const Decoded reference = RunDecoder(data, 0, size, [](MemberIo& io) {
    io.CopyRest();
    return DecodeStatus::kDone;
  });
  for (int as_bits : {0, 3}) {
    const Decoded d = RunDecoder(data, 0, size, [&](MemberIo& io) {
      for (int i = 0; i < as_bits; ++i) io.WriteByte(static_cast<uint8_t>(io.ReadBits(8)));
      for (uint8_t b = io.ReadByte(); !io.ended() && io.total() <= size; b = io.ReadByte()) io.WriteByte(b);
      EXPECT_EQ(io.ReadByte(), 0) << "past the end";
      return DecodeStatus::kDone;
    });
    EXPECT_EQ(d.bytes, data) << as_bits << " bytes as bits first";
    EXPECT_EQ(d.crc, reference.crc);
  }
}

// Damaged data never reads or writes outside a buffer (run under the
// sanitizers) and never makes more than a bounded amount of output.
TEST(Decoders, DamagedDataIsSurvived) {
  SKIP_WITHOUT_ZIP_FIXTURES();
  std::mt19937 random(1234);
  for (const char* name : {"sharpcompress/Zip.shrink.zip", "sharpcompress/Zip.reduce2.zip",
                           "sharpcompress/Zip.implode.zip", "commons-compress/SHRUNK.ZIP"}) {
    const Bytes zip = testing::ReadWholeFile(testing::ZipFixtures() / name);
    for (const RawMember& m : testing::LocalMembers(zip)) {
      if (m.method == 0) continue;
      for (int round = 0; round < 20; ++round) {
        Bytes damaged = zip;
        for (int flips = 0; flips < 1 + round % 4; ++flips) {
          const size_t at = m.data_offset + random() % m.compressed;
          damaged[at] ^= static_cast<uint8_t>(1u << (random() % 8));
        }
        RawMember cut = m;
        if (round % 5 == 0) cut.compressed = static_cast<uint32_t>(random() % m.compressed);
        const Decoded d = Unpack(damaged, cut);
        if (m.method != 1) {
          EXPECT_LE(d.bytes.size(), m.size) << name << " " << m.name;
        }
      }
    }
  }
}

}  // namespace
}  // namespace installer
