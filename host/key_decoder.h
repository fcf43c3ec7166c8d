// Terminal input bytes -> BIOS keys and mouse events. Knows the xterm,
// VT220, rxvt and Linux console sequences (CSI "~" codes, SS3, modifier
// parameters ";2".. ";8", rxvt's "$" "^" "@" suffixes), Alt as an ESC prefix
// or as 8-bit meta, UTF-8 characters (mapped to code page 437), and SGR
// (1006) and X10 (1000/1002) mouse reports. A lone ESC is a key after a
// short wait: the owner calls Timeout when no byte came for about 30 ms.
// Sequences it does not know are swallowed whole, never typed as keys.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct DecodedInput {
  enum class Kind { kKey, kMouse } kind = Kind::kKey;
  uint8_t scan = 0, ch = 0;       // kKey
  int column = 0, row = 0;        // kMouse, 1-based terminal cells
  uint8_t buttons = 0;            // kMouse, pc::mouse bits held after the event
};

// Keys as a keyboard front end (the window) has them, for the same BIOS
// codes the decoder gives: modifier bits, and the keys that are not
// characters.
inline constexpr uint8_t kModShift = 1, kModAlt = 2, kModCtrl = 4;
enum class NamedKey : uint8_t {
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kHome, kUp, kPgUp, kLeft, kCenter, kRight, kEnd, kDown, kPgDn, kIns, kDel, kTab
};
// The BIOS key for a named key with modifiers (Alt wins over Ctrl, Ctrl
// over Shift, as the BIOS has it).
void EncodeNamedKey(NamedKey key, uint8_t mods, std::vector<DecodedInput>& out);
// A character key: plain (any Unicode character with a code page 437 form),
// or with Ctrl and Alt as the BIOS gives them (Ctrl-letter, Alt-letter,
// Alt-digit ...); nothing for combinations the BIOS has no code for.
void EncodeCharKey(char32_t cp, uint8_t mods, std::vector<DecodedInput>& out);

class KeyDecoder {
 public:
  // Feeds bytes; completed inputs are appended to out.
  void Feed(const uint8_t* data, size_t count, std::vector<DecodedInput>& out);
  void Feed(std::string_view bytes, std::vector<DecodedInput>& out) {
    Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out);
  }
  // Called when no byte came for the ESC timeout: a pending lone ESC (or a
  // partial sequence) becomes keys.
  void Timeout(std::vector<DecodedInput>& out);
  bool Pending() const { return !pending_.empty(); }

  // Input bytes are UTF-8 (the default): a byte >= 0x80 that does not start
  // a valid sequence is 8-bit meta (Alt). With false every byte >= 0x80 is
  // meta.
  void SetUtf8(bool utf8) { utf8_ = utf8; }

 private:
  // What one parse step made of the bytes at the front of the input.
  struct Parsed {
    enum class Kind : uint8_t {
      kInput,     // `used` bytes were one input (a sequence it does not know types nothing)
      kBad,       // `used` bytes are no whole sequence (cut short, malformed, overlong): dropped
      kNeedMore,  // a sequence has begun: its rest is waited for
      kBare,      // only a sequence introducer, and no more will come
    };
    Kind kind = Kind::kInput;
    size_t used = 0;

    static Parsed Input(size_t used) { return {Kind::kInput, used}; }
    static Parsed Bad(size_t used) { return {Kind::kBad, used}; }
    static Parsed NeedMore() { return {Kind::kNeedMore, 0}; }
    static Parsed Bare() { return {Kind::kBare, 0}; }
    // The input ends inside a sequence of size bytes so far: its rest may
    // still come, or (final) it never will.
    static Parsed CutShort(size_t size, bool final) { return final ? Bad(size) : NeedMore(); }
  };

  Parsed ParseAt(std::string_view p, bool final, std::vector<DecodedInput>& out);
  Parsed ParseEscape(std::string_view p, bool final, std::vector<DecodedInput>& out);
  // The sequence whose introducer ('[' or 'O') is at p[intro].
  Parsed ParseSequence(std::string_view p, size_t intro, uint8_t mods, bool final,
                       std::vector<DecodedInput>& out);
  Parsed ParseSs3(std::string_view p, size_t body, uint8_t mods, bool final, std::vector<DecodedInput>& out);
  Parsed ParseCsi(std::string_view p, size_t body, uint8_t mods, bool final, std::vector<DecodedInput>& out);
  void CsiInput(uint8_t first, uint8_t f, std::string_view parameters, uint8_t mods,
                std::vector<DecodedInput>& out);
  Parsed ParseHigh(std::string_view p, bool final, std::vector<DecodedInput>& out);
  void MouseReport(int code, int column, int row, bool sgr_release,
                   std::vector<DecodedInput>& out);
  void Drain(bool final, std::vector<DecodedInput>& out);

  std::string pending_;
  uint8_t buttons_ = 0;
  bool utf8_ = true;
  bool skipping_ = false;  // inside an overlong sequence, dropping up to its end
};

}  // namespace host
