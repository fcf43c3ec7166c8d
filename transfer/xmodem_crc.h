// XModem block checks: the 8-bit sum and CRC-16/XMODEM (polynomial 0x1021,
// initial value 0, no reflection, no final XOR), the CRC kept in reflected
// form and updated a nibble at a time from a 16-entry table.
#pragma once
#include <cstddef>
#include <cstdint>

namespace tolvan {

// Entry k is k x 0x1081: the reflected polynomial's effect of one nibble.
inline constexpr uint16_t kXmodemCrcTable[16] = {
    0x0000, 0x1081, 0x2102, 0x3183, 0x4204, 0x5285, 0x6306, 0x7387,
    0x8408, 0x9489, 0xA50A, 0xB58B, 0xC60C, 0xD68D, 0xE70E, 0xF78F,
};

// The running CRC of a block: Update per data byte, Value at the end.
class XmodemCrc {
 public:
  void Reset() { reflected_ = 0; }
  void Update(uint8_t byte);
  uint16_t Value() const;  // the CRC as sent on the line, high byte first

 private:
  uint16_t reflected_ = 0;
};

uint16_t XmodemCrcOf(const uint8_t* data, size_t count);
uint8_t XmodemSumOf(const uint8_t* data, size_t count);

}  // namespace tolvan
