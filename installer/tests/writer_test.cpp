// The archive writer and its shrink packer: what they make unpacks to the
// original with our unshrinker and passes Info-ZIP's own test.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <unistd.h>

#include "installer/shrink.h"
#include "installer/tests/zip_test_support.h"
#include "installer/unshrink.h"
#include "installer/zip_writer.h"

namespace installer {
namespace {

using testing::Bytes;

// The same seed gives the same bytes on each run, so a failure can be repeated. Text is whole
// words drawn at random, which repeat often and shrink well.
Bytes Sample(size_t size, unsigned seed, bool text) {
  std::mt19937 random(seed);
  static const char* const kWords[] = {"modem ", "carrier ", "ATDT ", "ZModem ", "\r\n", "BBS "};
  Bytes out;
  while (out.size() < size) {
    if (text) {
      const char* w = kWords[random() % 6];
      out.insert(out.end(), w, w + std::strlen(w));
    } else {
      // About one byte in seven is random; the others follow the position, counting 0 to 12 over
      // and over.
      out.push_back(static_cast<uint8_t>(random() % 7 == 0 ? random() : out.size() % 13));
    }
  }
  // The last word may overshoot: for size 1 the loop appends at least "\r\n", and this cuts it to
  // one byte.
  out.resize(size);
  return out;
}

TEST(Shrink, RoundTripsThroughUnshrink) {
  // Sizes around the table filling up (8192 codes) and the code widenings.
  for (size_t size : {0ul, 1ul, 2ul, 600ul, 20000ul, 300000ul}) {
    for (bool text : {true, false}) {
      const Bytes data = Sample(size, static_cast<unsigned>(size), text);
      const Bytes packed = Shrink(data.data(), data.size());
      // RunDecoder serves the packed bytes in reads of at most 512, so codes also straddle
      // refills.
      const auto d = testing::RunDecoder(packed, 0, static_cast<uint32_t>(size),
                                         [](MemberIo& io) { return Unshrink(io); });
      EXPECT_TRUE(d.bytes == data) << size << (text ? " text" : " binary");
      // Only text has a ratio to meet: 20000 bytes must pack below 6666.
      if (size > 1000 && text) {
        EXPECT_LT(packed.size(), size / 3) << size;
      }
    }
  }
}

TEST(ZipWriter, InfoZipAcceptsWhatWeWrite) {
  if (!testing::HaveUnzip()) GTEST_SKIP() << "unzip not found";
  // The last field asks for the method: 1 to shrink, 0 to store.
  const std::vector<ZipMember> members = {
      {"TOLVANIX.DOC", Sample(50000, 1, true), 0x5A21, 0x6000, 1},
      {"QS.EXE", Sample(30000, 2, false), 0x5A21, 0x6000, 1},
      {"EMPTY.TXT", {}, 0x5A21, 0x6000, 1},
      {"modems.scm", Sample(100, 3, true), 0x5A21, 0x6000, 0},
  };
  const auto path = std::filesystem::temp_directory_path() /
                    ("tolvan-writer-" + std::to_string(getpid()) + ".zip");
  testing::WriteWholeFile(path, WriteZip(members));
  const std::string test = "unzip -tqq '" + path.string() + "' >/dev/null 2>&1";
  EXPECT_EQ(std::system(test.c_str()), 0) << "unzip -t fails on " << path;
  Bytes all;
  ASSERT_TRUE(testing::UnzipPipe(path, all));
  // unzip -p writes the members back to back without names, so the reference is their data joined
  // in archive order, 80100 bytes here.
  Bytes expected;
  for (const auto& m : members) expected.insert(expected.end(), m.data.begin(), m.data.end());
  EXPECT_TRUE(all == expected);
  const auto raw = testing::LocalMembers(testing::ReadWholeFile(path));
  // Fatal, because the checks below index raw.
  ASSERT_EQ(raw.size(), members.size());
  EXPECT_EQ(raw[0].method, 1);
  EXPECT_EQ(raw[2].method, 0);  // nothing to shrink: stored
  // After a failure the archive stays on disk for examination.
  if (!HasFailure()) std::filesystem::remove(path);
}

}  // namespace
}  // namespace installer
