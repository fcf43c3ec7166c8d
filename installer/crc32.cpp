// CRC-32 through zlib's crc32, which computes the same function as the
// 256-entry table of the ZIP application note, several bytes at a time.
#include "installer/crc32.h"

#include <zlib.h>

#include <algorithm>

namespace installer {

uint32_t Crc32Update(uint32_t running, const uint8_t* data, size_t count) {
  // zlib keeps its value complemented on both ends.
  uLong crc = ~running & 0xFFFFFFFFu;
  while (count > 0) {
    const uInt chunk = static_cast<uInt>(std::min<size_t>(count, 1u << 30));
    crc = crc32(crc, data, chunk);
    data += chunk;
    count -= chunk;
  }
  return ~static_cast<uint32_t>(crc);
}

}  // namespace installer
