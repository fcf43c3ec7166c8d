// Field types of the package's fixed-size record files ("setup.sls",
// "saledial.dbf", "extprots.sls"): length-prefixed strings and little-endian
// integers laid out byte for byte, so records are read and written whole.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tolvan {

// string[N]: a length byte (0..N) and N character positions; writers zero
// the positions past the length.
template <size_t N>
struct PString {
  uint8_t length = 0;
  char text[N] = {};

  std::string str() const { return std::string(text, std::min<size_t>(length, N)); }
  void set(std::string_view s) {
    const size_t n = std::min(s.size(), N);
    std::memset(text, 0, N);
    std::memcpy(text, s.data(), n);
    length = static_cast<uint8_t>(n);
  }
  PString& operator=(std::string_view s) {
    set(s);
    return *this;
  }
};

// A little-endian 16-bit signed integer at any byte offset.
struct Int16LE {
  uint8_t bytes[2] = {};

  int16_t get() const { return static_cast<int16_t>(bytes[0] | (bytes[1] << 8)); }
  void set(int16_t v) {
    const auto u = static_cast<uint16_t>(v);
    bytes[0] = static_cast<uint8_t>(u);
    bytes[1] = static_cast<uint8_t>(u >> 8);
  }
  Int16LE& operator=(int16_t v) {
    set(v);
    return *this;
  }
};

// A little-endian 32-bit integer at any byte offset.
struct Int32LE {
  uint8_t bytes[4] = {};

  int32_t get() const {
    return static_cast<int32_t>(bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
                                (static_cast<uint32_t>(bytes[3]) << 24));
  }
  void set(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(u >> (8 * i));
  }
};

}  // namespace tolvan
