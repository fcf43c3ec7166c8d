// Helpers for the installer's tests: the fixture archives, a plain reader of
// their local headers (independent of the extractor under test), Info-ZIP
// unzip as the reference, a bit writer for hand-made streams, and running
// a decoder over memory.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "installer/crc32.h"
#include "installer/member_io.h"

namespace installer::testing {

using Bytes = std::vector<uint8_t>;

inline std::filesystem::path ZipFixtures() {
  const char* env = std::getenv("TOLVAN_FIXTURES");
  return std::filesystem::path(env && *env ? env : TOLVAN_FIXTURES_DIR) / "zip";
}

#define SKIP_WITHOUT_ZIP_FIXTURES()                                                    \
  do {                                                                                 \
    if (!std::filesystem::is_directory(::installer::testing::ZipFixtures()))           \
      GTEST_SKIP() << "no ZIP fixtures at " << ::installer::testing::ZipFixtures();    \
  } while (0)

inline Bytes ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void WriteWholeFile(const std::filesystem::path& path, const Bytes& data) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

inline uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t Le32(const uint8_t* p) { return Le16(p) | uint32_t{Le16(p + 2)} << 16; }

struct RawMember {
  std::string name;
  uint16_t flags = 0, method = 0, time = 0, date = 0;
  uint32_t crc = 0, compressed = 0, size = 0;
  size_t data_offset = 0;
};

// The members of a well-formed archive, from its local headers.
inline std::vector<RawMember> LocalMembers(const Bytes& zip) {
  std::vector<RawMember> members;
  size_t at = 0;
  while (at + 30 <= zip.size() && Le32(&zip[at]) == 0x04034B50) {
    const uint8_t* h = &zip[at + 4];
    RawMember m;
    m.flags = Le16(h + 2);
    m.method = Le16(h + 4);
    m.time = Le16(h + 6);
    m.date = Le16(h + 8);
    m.crc = Le32(h + 10);
    m.compressed = Le32(h + 14);
    m.size = Le32(h + 18);
    const uint16_t name_len = Le16(h + 22), extra_len = Le16(h + 24);
    m.name.assign(reinterpret_cast<const char*>(&zip[at + 30]), name_len);
    m.data_offset = at + 30 + name_len + extra_len;
    at = m.data_offset + m.compressed;
    members.push_back(m);
  }
  return members;
}

// Everything `unzip -p` writes for the archive (the members it supports, in
// order); false when unzip cannot be run.
inline bool UnzipPipe(const std::filesystem::path& archive, Bytes& out) {
  const std::string command = "unzip -p -qq '" + archive.string() + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  uint8_t buffer[65536];
  size_t n;
  out.clear();
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.insert(out.end(), buffer, buffer + n);
  const int status = pclose(pipe);
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) != 127;
}

inline bool HaveUnzip() { return std::system("unzip -v >/dev/null 2>&1") == 0; }

// Bits least significant first, as the decoders read them.
class BitWriter {
 public:
  void Put(uint32_t value, unsigned bits) {
    for (unsigned i = 0; i < bits; ++i) PutBit(value >> i & 1);
  }
  // A code given most significant bit first (Shannon-Fano codes are sent so).
  void PutCode(uint32_t code, unsigned bits) {
    for (unsigned i = bits; i-- > 0;) PutBit(code >> i & 1);
  }
  void PutBit(unsigned bit) {
    if (used_ == 0) bytes_.push_back(0);
    bytes_.back() = static_cast<uint8_t>(bytes_.back() | bit << used_);
    used_ = (used_ + 1) % 8;
  }
  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
  unsigned used_ = 0;
};

struct Decoded {
  Bytes bytes;
  uint32_t crc = 0;
  DecodeStatus status = DecodeStatus::kDone;
  int progress = 0;
};

// Runs decode over data as a member of the given flags and uncompressed
// size; reads are served at most `chunk` bytes at a time.
template <typename Decode>
Decoded RunDecoder(const Bytes& data, uint16_t flags, uint32_t size, Decode decode,
                   size_t chunk = 512) {
  Decoded result;
  size_t at = 0;
  auto io = std::make_unique<MemberIo>();
  io->Start({flags, static_cast<uint32_t>(data.size()), size},
            [&](uint8_t* buffer, uint16_t count) -> int32_t {
              const size_t n = std::min({size_t{count}, chunk, data.size() - at});
              std::copy_n(data.begin() + static_cast<ptrdiff_t>(at), n, buffer);
              at += n;
              return static_cast<int32_t>(n);
            },
            [&](const uint8_t* block, uint16_t count) {
              result.bytes.insert(result.bytes.end(), block, block + count);
            },
            [&] { ++result.progress; });
  result.status = decode(*io);
  io->Finish();
  result.crc = io->crc();
  return result;
}

}  // namespace installer::testing
