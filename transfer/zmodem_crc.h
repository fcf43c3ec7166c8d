// The two checks of ZModem: table-driven byte by byte, and over buffers
// (CRC-32 through zlib, the same CRC).
//
// CRC-16 is the ZModem form of CRC-16/XMODEM (polynomial 0x1021, register
// starting at 0, no reflection): a sender runs the bytes through
// Crc16Update and then two zero bytes, and sends the register high byte
// first; a receiver runs the bytes and the two check bytes and expects 0.
//
// CRC-32 is the standard reflected CRC (polynomial 0xEDB88320, register
// starting at 0xFFFFFFFF): a sender sends the complemented register low
// byte first; a receiver runs the bytes and the four check bytes and
// expects kCrc32Residue.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace tolvan::zmodem {

inline constexpr uint32_t kCrc32Start = 0xFFFFFFFFu;
inline constexpr uint32_t kCrc32Residue = 0xDEBB20E3u;

namespace detail {
constexpr std::array<uint16_t, 256> MakeCrc16Table() {
  std::array<uint16_t, 256> t{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned crc = i << 8;
    for (int k = 0; k < 8; ++k) crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
    t[i] = static_cast<uint16_t>(crc);
  }
  return t;
}
constexpr std::array<uint32_t, 256> MakeCrc32Table() {
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t crc = i;
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    t[i] = crc;
  }
  return t;
}
inline constexpr std::array<uint16_t, 256> kCrc16Table = MakeCrc16Table();
inline constexpr std::array<uint32_t, 256> kCrc32Table = MakeCrc32Table();
}  // namespace detail

inline uint16_t Crc16Update(uint8_t byte, uint16_t crc) {
  return static_cast<uint16_t>((crc << 8) ^ detail::kCrc16Table[crc >> 8] ^ byte);
}

inline uint32_t Crc32Update(uint8_t byte, uint32_t crc) {
  return detail::kCrc32Table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
}

// The CRC-16 a sender transmits for the bytes (the two zero updates done).
uint16_t Crc16Of(const uint8_t* data, size_t count);
// The running CRC-16 register over the bytes.
uint16_t Crc16Register(const uint8_t* data, size_t count, uint16_t crc = 0);
// The running CRC-32 register over the bytes, not complemented.
uint32_t Crc32Register(const uint8_t* data, size_t count, uint32_t crc = kCrc32Start);

}  // namespace tolvan::zmodem
