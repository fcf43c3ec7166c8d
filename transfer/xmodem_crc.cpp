// CRC-16/XMODEM by nibbles in reflected form: each byte is bit-reversed on
// the way in and the register is bit-reversed once at the end.
#include "transfer/xmodem_crc.h"

namespace tolvan {
namespace {

constexpr uint8_t Reverse8(uint8_t b) {
  b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

constexpr uint16_t Reverse16(uint16_t v) {
  return static_cast<uint16_t>(Reverse8(static_cast<uint8_t>(v)) << 8 | Reverse8(static_cast<uint8_t>(v >> 8)));
}

}  // namespace

void XmodemCrc::Update(uint8_t byte) {
  const uint8_t r = Reverse8(byte);
  uint16_t c = reflected_;
  c = static_cast<uint16_t>((c >> 4) ^ kXmodemCrcTable[(c ^ r) & 0x0F]);
  c = static_cast<uint16_t>((c >> 4) ^ kXmodemCrcTable[(c ^ (r >> 4)) & 0x0F]);
  reflected_ = c;
}

uint16_t XmodemCrc::Value() const { return Reverse16(reflected_); }

uint16_t XmodemCrcOf(const uint8_t* data, size_t count) {
  XmodemCrc crc;
  for (size_t i = 0; i < count; ++i) crc.Update(data[i]);
  return crc.Value();
}

uint8_t XmodemSumOf(const uint8_t* data, size_t count) {
  uint8_t sum = 0;
  for (size_t i = 0; i < count; ++i) sum = static_cast<uint8_t>(sum + data[i]);
  return sum;
}

}  // namespace tolvan
