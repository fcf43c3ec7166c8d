// The checks over whole buffers. CRC-32 runs through zlib's crc32, the
// same CRC, which keeps the register complemented between calls.
#include "transfer/zmodem_crc.h"

#include <zlib.h>

namespace tolvan::zmodem {

uint16_t Crc16Of(const uint8_t* data, size_t count) {
  uint16_t crc = Crc16Register(data, count);
  crc = Crc16Update(0, crc);
  return Crc16Update(0, crc);
}

uint16_t Crc16Register(const uint8_t* data, size_t count, uint16_t crc) {
  for (size_t i = 0; i < count; ++i) crc = Crc16Update(data[i], crc);
  return crc;
}

uint32_t Crc32Register(const uint8_t* data, size_t count, uint32_t crc) {
  if (count == 0) return crc;
  return ~static_cast<uint32_t>(crc32_z(~crc & 0xFFFFFFFFu, data, count));
}

}  // namespace tolvan::zmodem
