// Fuzz target: the ZIP decoders on arbitrary member data. The first byte
// picks the method (stored, shrunk, reduced 1..4, imploded with either
// dictionary and tree count), the next two the uncompressed size; the
// rest is the compressed data. No input may read or write outside a
// buffer or make more output than the size allows (shrunk data aside,
// which ends only with its input).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "installer/member_io.h"
#include "installer/methods.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  static installer::MemberIo io;
  const uint8_t choice = data[0];
  const uint16_t method = choice % 7;
  const uint16_t flags = static_cast<uint16_t>((choice >> 3) & 0x06);
  const uint32_t expected = static_cast<uint32_t>(data[1] | data[2] << 8) * 4;
  const uint8_t* payload = data + 3;
  const size_t payload_size = size - 3;
  size_t at = 0;
  uint64_t written = 0;
  io.Start({flags, static_cast<uint32_t>(payload_size), expected},
           [&](uint8_t* buffer, uint16_t count) -> int32_t {
             size_t n = payload_size - at < count ? payload_size - at : count;
             for (size_t i = 0; i < n; ++i) buffer[i] = payload[at + i];
             at += n;
             return static_cast<int32_t>(n);
           },
           [&](const uint8_t*, uint16_t count) { written += count; });
  const installer::Method* m = installer::FindMethod(method);
  m->unpack(io, m->argument);
  io.Finish();
  if (method >= 2 && written > expected) std::abort();
  return 0;
}
