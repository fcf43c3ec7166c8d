// The checks over whole buffers.
#include "transfer/zmodem_crc.h"

namespace tolvan::zmodem {

uint16_t Crc16Of(const uint8_t* data, size_t count) {
  uint16_t crc = 0;
  for (size_t i = 0; i < count; ++i) crc = Crc16Update(data[i], crc);
  crc = Crc16Update(0, crc);
  return Crc16Update(0, crc);
}

uint32_t Crc32Register(const uint8_t* data, size_t count, uint32_t crc) {
  for (size_t i = 0; i < count; ++i) crc = Crc32Update(data[i], crc);
  return crc;
}

}  // namespace tolvan::zmodem
