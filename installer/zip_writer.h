// Writes ZIP archives of the 1.x generation: stored or shrunk members, a
// central directory and an end record. Builds the package's archive and the
// tests' small archives.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace installer {

struct ZipMember {
  std::string name;           // as stored: code page 437, '/' between folders
  std::vector<uint8_t> data;  // the contents
  uint16_t date = 0x21;       // packed DOS date and time (default 1 Jan 1980)
  uint16_t time = 0;
  uint16_t method = 0;        // 0 stored, 1 shrunk (stored when shrinking does not pay)
};

std::vector<uint8_t> WriteZip(const std::vector<ZipMember>& members);

}  // namespace installer
