// Terminal input bytes -> BIOS keys and mouse events. Knows xterm/VT220
// sequences (CSI, SS3, modifiers ";2".. ";8"), ESC-prefixed Alt keys, and
// SGR (1006) and X10 mouse reports. A lone ESC is a key after a short wait.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct DecodedInput {
  enum class Kind { kKey, kMouse } kind = Kind::kKey;
  uint8_t scan = 0, ch = 0;       // kKey
  int column = 0, row = 0;        // kMouse, 1-based cells
  uint8_t buttons = 0;            // kMouse, pc::mouse bits held after the event
};

class KeyDecoder {
 public:
  // Feeds bytes; completed inputs are appended to out.
  void Feed(const uint8_t* data, size_t count, std::vector<DecodedInput>& out);
  // Called when no byte came for the ESC timeout: a pending lone ESC (or a
  // partial sequence) becomes keys.
  void Timeout(std::vector<DecodedInput>& out);
  bool Pending() const { return !pending_.empty(); }

 private:
  std::string pending_;
  uint8_t buttons_ = 0;
};

}  // namespace host
