// CRC-32 of the ZIP format: reflected polynomial 0xEDB88320, register preset
// to all ones, complemented at the end. The running value is kept
// uncomplemented (as the member's running CRC is), so a member's check is
// ~Crc32Update(kCrc32Start, data...).
#pragma once
#include <cstddef>
#include <cstdint>

namespace installer {

inline constexpr uint32_t kCrc32Start = 0xFFFFFFFFu;

// Folds count bytes into a running (uncomplemented) CRC register.
uint32_t Crc32Update(uint32_t running, const uint8_t* data, size_t count);

}  // namespace installer
