// Decoding of terminal key sequences and mouse reports into BIOS keys.
#include "host/key_decoder.h"

#include "host/cp437.h"
#include "host/scan_codes.h"
#include "host/sorted_table.h"
#include "platform/mouse.h"
#include "platform/utf8.h"

namespace host {
namespace {

constexpr uint8_t kEscByte = 0x1B;
// Modifier bits as the terminals' ";m" parameter carries them (m - 1).
constexpr uint8_t kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8;
constexpr size_t kMaxSequence = 32;  // longer unterminated CSI sequences are dropped
constexpr size_t kMaxSs3Modifier = 8;  // SS3's modifier bytes looked at before its final byte

// Keys that are not characters, with their scan codes plain, with Shift,
// with Ctrl and with Alt (Alt wins over Ctrl, Ctrl over Shift, as the BIOS
// does).
enum Named : uint8_t {
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kHome, kUp, kPgUp, kLeft, kCenter, kRight, kEnd, kDown, kPgDn, kIns, kDel,
  kTabKey, kNone
};
struct NamedScans {
  uint8_t plain, shift, ctrl, alt;
};
constexpr NamedScans kNamedScans[] = {
    {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A},
    {0x3E, 0x57, 0x61, 0x6B}, {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D},
    {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F}, {0x43, 0x5C, 0x66, 0x70},
    {0x44, 0x5D, 0x67, 0x71}, {0x85, 0x87, 0x89, 0x8B}, {0x86, 0x88, 0x8A, 0x8C},
    {0x47, 0x47, 0x77, 0x97},  // Home
    {0x48, 0x48, 0x8D, 0x98},  // Up
    {0x49, 0x49, 0x84, 0x99},  // PgUp
    {0x4B, 0x4B, 0x73, 0x9B},  // Left
    {0x4C, 0x4C, 0x8F, 0x4C},  // keypad 5
    {0x4D, 0x4D, 0x74, 0x9D},  // Right
    {0x4F, 0x4F, 0x75, 0x9F},  // End
    {0x50, 0x50, 0x91, 0xA0},  // Down
    {0x51, 0x51, 0x76, 0xA1},  // PgDn
    {0x52, 0x52, 0x92, 0xA2},  // Ins
    {0x53, 0x53, 0x93, 0xA3},  // Del
    {0x0F, 0x0F, 0x94, 0xA5},  // Tab
};

// Keys that a single byte names: its character and scan code.
struct ByteKey {
  uint8_t key;
  uint8_t scan, ch;
};

// CSI n ~ (VT220, xterm, rxvt, Linux console). 25..34 are the VT220's
// F13..F20, which rxvt and the Linux console send for Shift-F3..Shift-F10.
struct TildeCode {
  uint8_t key;
  Named named;
  uint8_t mods;
};
constexpr TildeCode kTildeCodes[] = {
    {1, kHome, 0},  {2, kIns, 0},   {3, kDel, 0},   {4, kEnd, 0},   {5, kPgUp, 0},
    {6, kPgDn, 0},  {7, kHome, 0},  {8, kEnd, 0},   {11, kF1, 0},   {12, kF2, 0},
    {13, kF3, 0},   {14, kF4, 0},   {15, kF5, 0},   {17, kF6, 0},   {18, kF7, 0},
    {19, kF8, 0},   {20, kF9, 0},   {21, kF10, 0},  {23, kF11, 0},  {24, kF12, 0},
    {25, kF3, kShift}, {26, kF4, kShift}, {28, kF5, kShift}, {29, kF6, kShift},
    {31, kF7, kShift}, {32, kF8, kShift}, {33, kF9, kShift}, {34, kF10, kShift},
};
static_assert(SortedByKey(kTildeCodes));

// Final byte of CSI and SS3 sequences for the cursor block and F1..F4.
struct LetterCode {
  uint8_t key;
  Named named;
};
constexpr LetterCode kLetterCodes[] = {
    {'A', kUp},  {'B', kDown}, {'C', kRight}, {'D', kLeft}, {'E', kCenter}, {'F', kEnd},
    {'G', kCenter}, {'H', kHome}, {'P', kF1}, {'Q', kF2},   {'R', kF3},     {'S', kF4},
};
static_assert(SortedByKey(kLetterCodes));

// The keypad in application mode: SS3 with these final bytes.
constexpr ByteKey kKeypadKeys[] = {
    {'M', scan::kEnter, '\r'}, {'X', 0x0D, '='}, {'j', 0x37, '*'}, {'k', 0x4E, '+'},
    {'l', 0x33, ','},          {'m', 0x4A, '-'}, {'n', 0x53, '.'}, {'o', 0x35, '/'},
    {'p', 0x52, '0'},          {'q', 0x4F, '1'}, {'r', 0x50, '2'}, {'s', 0x51, '3'},
    {'t', 0x4B, '4'},          {'u', 0x4C, '5'}, {'v', 0x4D, '6'}, {'w', 0x47, '7'},
    {'x', 0x48, '8'},          {'y', 0x49, '9'},
};
static_assert(SortedByKey(kKeypadKeys));

// Alt with keys that type control characters or a blank (the letters,
// digits and punctuation are scan::ForAlt's).
constexpr ByteKey kAltKeys[] = {
    {0x08, scan::kBackspace, 0}, {'\t', scan::kAltTab, 0}, {'\n', scan::kEnter, 0},
    {'\r', scan::kEnter, 0},     {' ', scan::kSpace, ' '}, {0x7F, scan::kBackspace, 0},
};
static_assert(SortedByKey(kAltKeys));

// Ctrl with keys other than letters, as the BIOS gives them.
constexpr ByteKey kCtrlKeys[] = {
    {0x08, scan::kBackspace, 0x7F}, {'\t', scan::kCtrlTab, 0}, {'\r', scan::kEnter, '\n'},
    {' ', scan::kNul, 0},           {'-', 0x0C, 0x1F},         {'2', scan::kNul, 0},
    {'6', 0x07, 0x1E},              {'@', scan::kNul, 0},      {'[', 0x1A, 0x1B},
    {'\\', 0x2B, 0x1C},             {']', 0x1B, 0x1D},         {'^', 0x07, 0x1E},
    {'_', 0x0C, 0x1F},              {0x7F, scan::kBackspace, 0x7F},
};
static_assert(SortedByKey(kCtrlKeys));

Named TildeKey(int code, uint8_t& mods) {
  const TildeCode* t = FindByKey(kTildeCodes, code);
  if (t == nullptr) return kNone;
  mods |= t->mods;
  return t->named;
}

Named LetterKey(uint8_t final) {
  const LetterCode* l = FindByKey(kLetterCodes, final);
  return l != nullptr ? l->named : kNone;
}

void EmitKey(uint8_t scan, uint8_t ch, std::vector<DecodedInput>& out) {
  DecodedInput in;
  in.scan = scan;
  in.ch = ch;
  out.push_back(in);
}

void EmitNamed(Named key, uint8_t mods, std::vector<DecodedInput>& out) {
  if (key == kNone) return;
  const NamedScans& s = kNamedScans[key];
  if (mods & (kAlt | kMeta)) {
    EmitKey(s.alt, 0, out);
  } else if (mods & kCtrl) {
    EmitKey(s.ctrl, 0, out);
  } else if (mods & kShift) {
    EmitKey(s.shift, 0, out);
  } else if (key == kTabKey) {
    EmitKey(scan::kTab, '\t', out);
  } else {
    EmitKey(s.plain, 0, out);
  }
}

// A plain ASCII byte as the terminal sends it for one key.
void EmitAscii(uint8_t b, std::vector<DecodedInput>& out) {
  if (b == 0x7F || b == 0x08) {  // the Backspace key, either convention
    EmitKey(scan::kBackspace, 0x08, out);
  } else {
    EmitKey(scan::ForAscii(b), b, out);
  }
}

// Alt with a character key (ESC prefix or 8-bit meta). False when the
// BIOS has no Alt form for it.
bool EmitAlt(uint8_t c, std::vector<DecodedInput>& out) {
  if (uint8_t s = scan::ForAlt(c)) {
    EmitKey(s, 0, out);
    return true;
  }
  if (const ByteKey* k = FindByKey(kAltKeys, c)) {
    EmitKey(k->scan, k->ch, out);
    return true;
  }
  if (c >= 0x01 && c <= 0x1A) {  // Ctrl-Alt-letter: the BIOS gives the Alt key
    EmitKey(scan::ForAlt(static_cast<uint8_t>(c + 0x60)), 0, out);
    return true;
  }
  return false;
}

void EmitUnicode(char32_t cp, std::vector<DecodedInput>& out) {
  uint8_t ch = 0;
  if (!UnicodeToCp437(cp, ch)) return;  // nothing on the PC types it
  if (ch < 0x80) {
    EmitAscii(ch, out);
  } else {
    EmitKey(0, ch, out);  // as Alt + keypad digits would type it
  }
}

// A character with modifiers, as CSI u and xterm's modifyOtherKeys report it.
void EmitCharWithMods(char32_t cp, uint8_t mods, std::vector<DecodedInput>& out) {
  if (cp >= 0x80) {
    if (!(mods & (kAlt | kMeta | kCtrl))) EmitUnicode(cp, out);
    return;
  }
  const auto c = static_cast<uint8_t>(cp);
  if (mods & (kAlt | kMeta)) {
    EmitAlt(c, out);
    return;
  }
  if (mods & kCtrl) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      EmitKey(scan::ForAscii(c), static_cast<uint8_t>(c & 0x1F), out);
      return;
    }
    if (const ByteKey* k = FindByKey(kCtrlKeys, c)) {
      EmitKey(k->scan, k->ch, out);
      return;
    }
  }
  if (c == '\t' && (mods & kShift)) {
    EmitKey(scan::kTab, 0, out);
    return;
  }
  EmitAscii(c, out);
}

// Up to four numeric parameters of a CSI/SS3 sequence ("1;5" -> {1, 5}).
struct Params {
  int value[4] = {0, 0, 0, 0};
  int count = 0;
  bool private_marker = false;  // '<', '=', '>' or '?' first: a report, not a key
};

Params ParseParams(std::string_view text) {
  Params p;
  if (!text.empty() && text[0] >= '<' && text[0] <= '?') p.private_marker = true;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      if (p.count == 0) p.count = 1;
      int& v = p.value[p.count - 1];
      if (v < 100000) v = v * 10 + (c - '0');
    } else if (c == ';' || c == ':') {
      if (p.count == 0) p.count = 1;
      if (p.count < 4) ++p.count;
    }
  }
  return p;
}

// The ";m" modifier parameter (m - 1 = shift 1, alt 2, ctrl 4, meta 8).
uint8_t ModsFrom(int m) { return m >= 2 ? static_cast<uint8_t>((m - 1) & 0x0F) : 0; }

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// The key of a CSI sequence by its final byte f: "CSI n ~" and rxvt's
// "$ ^ @" forms, CSI u, back-tab, rxvt's Shift-arrows, and the cursor
// block's letters.
void EmitCsiKey(uint8_t f, const Params& params, uint8_t mods, std::vector<DecodedInput>& out) {
  switch (f) {
    case '~': case '$': case '^': case '@': {
      uint8_t m = mods | ModsFrom(params.count >= 2 ? params.value[1] : 0);
      if (f == '$') m |= kShift;
      if (f == '^') m |= kCtrl;
      if (f == '@') m |= kCtrl | kShift;
      if (f == '~' && params.value[0] == 27 && params.count >= 3) {  // modifyOtherKeys
        EmitCharWithMods(static_cast<char32_t>(params.value[2]), m, out);
        break;
      }
      const Named key = TildeKey(params.value[0], m);
      EmitNamed(key, m, out);
      break;
    }
    case 'u':
      EmitCharWithMods(static_cast<char32_t>(params.value[0]),
                       mods | ModsFrom(params.count >= 2 ? params.value[1] : 0), out);
      break;
    case 'Z':
      EmitNamed(kTabKey, mods | kShift | ModsFrom(params.count >= 2 ? params.value[1] : 0), out);
      break;
    case 'a': case 'b': case 'c': case 'd':  // rxvt: Shift with the arrows
      EmitNamed(LetterKey(static_cast<uint8_t>(f - 'a' + 'A')), mods | kShift, out);
      break;
    default: {
      // "CSI 1 ; m X", older terminals' "CSI m X", and plain "CSI X". Focus
      // reports (I, O) and anything else unknown are kNone and dropped.
      const int m_param = params.count >= 2 ? params.value[1] : params.value[0];
      const uint8_t m = mods | ModsFrom(m_param);
      EmitNamed(LetterKey(f), m, out);
      break;
    }
  }
}

}  // namespace

static_assert(static_cast<int>(NamedKey::kTab) == kTabKey, "NamedKey follows the table");

void EncodeNamedKey(NamedKey key, uint8_t mods, std::vector<DecodedInput>& out) {
  EmitNamed(static_cast<Named>(key), mods, out);
}

void EncodeCharKey(char32_t cp, uint8_t mods, std::vector<DecodedInput>& out) {
  EmitCharWithMods(cp, mods, out);
}

void KeyDecoder::Feed(const uint8_t* data, size_t count, std::vector<DecodedInput>& out) {
  pending_.append(reinterpret_cast<const char*>(data), count);
  Drain(false, out);
}

void KeyDecoder::Timeout(std::vector<DecodedInput>& out) { Drain(true, out); }

void KeyDecoder::Drain(bool final, std::vector<DecodedInput>& out) {
  size_t pos = 0;
  while (pos < pending_.size()) {
    const Parsed step = ParseAt(std::string_view(pending_).substr(pos), final, out);
    if (step.kind == Parsed::Kind::kNeedMore) break;
    pos += step.used;
  }
  pending_.erase(0, pos);
}

KeyDecoder::Parsed KeyDecoder::ParseAt(std::string_view p, bool final, std::vector<DecodedInput>& out) {
  const auto b = static_cast<uint8_t>(p[0]);
  if (skipping_) {  // the rest of an overlong sequence, up to its final byte
    if (b == kEscByte) {
      skipping_ = false;
    } else {
      if (b >= 0x40 && b <= 0x7E) skipping_ = false;
      return Parsed::Bad(1);
    }
  }
  if (b == kEscByte) return ParseEscape(p, final, out);
  if (b >= 0x80) return ParseHigh(p, final, out);
  EmitAscii(b, out);
  return Parsed::Input(1);
}

KeyDecoder::Parsed KeyDecoder::ParseEscape(std::string_view p, bool final, std::vector<DecodedInput>& out) {
  if (p.size() == 1) {
    if (!final) return Parsed::NeedMore();
    EmitKey(scan::kEsc, kEscByte, out);
    return Parsed::Input(1);
  }
  const auto c = static_cast<uint8_t>(p[1]);
  if (c == '[' || c == 'O') {
    const Parsed sequence = ParseSequence(p, 1, 0, final, out);
    if (sequence.kind != Parsed::Kind::kBare) return sequence;
    EmitAlt(c, out);  // ESC [ or ESC O and nothing after: Alt-[ / Alt-O
    return Parsed::Input(2);
  }
  if (c == kEscByte && p.size() >= 3 && (p[2] == '[' || p[2] == 'O')) {
    // ESC ESC [ ...: some terminals send Alt with a cursor or F-key this way.
    const Parsed sequence = ParseSequence(p, 2, kAlt, final, out);
    if (sequence.kind != Parsed::Kind::kBare) return sequence;
  } else if (c == kEscByte && p.size() == 2 && !final) {
    return Parsed::NeedMore();
  }
  if (c < 0x80 && c != kEscByte && EmitAlt(c, out)) return Parsed::Input(2);
  EmitKey(scan::kEsc, kEscByte, out);  // Esc on its own; what follows is parsed afresh
  return Parsed::Input(1);
}

KeyDecoder::Parsed KeyDecoder::ParseSequence(std::string_view p, size_t intro, uint8_t mods, bool final,
                                             std::vector<DecodedInput>& out) {
  const size_t body = intro + 1;
  if (body == p.size()) return final ? Parsed::Bare() : Parsed::NeedMore();
  if (p[intro] == 'O') return ParseSs3(p, body, mods, final, out);
  return ParseCsi(p, body, mods, final, out);
}

// SS3 [modifier] final: the cursor block, F1..F4 and the application keypad.
KeyDecoder::Parsed KeyDecoder::ParseSs3(std::string_view p, size_t body, uint8_t mods, bool final,
                                        std::vector<DecodedInput>& out) {
  size_t k = body;
  while (k < p.size() && (IsDigit(static_cast<uint8_t>(p[k])) || p[k] == ';') && k - body < kMaxSs3Modifier) ++k;
  if (k == p.size()) return Parsed::CutShort(p.size(), final);
  const Params params = ParseParams(p.substr(body, k - body));
  mods |= ModsFrom(params.count ? params.value[params.count - 1] : 0);
  const auto f = static_cast<uint8_t>(p[k]);
  if (f >= 'a' && f <= 'd') {  // rxvt: Ctrl with the arrows
    EmitNamed(LetterKey(static_cast<uint8_t>(f - 'a' + 'A')), mods | kCtrl, out);
  } else if (LetterKey(f) != kNone) {
    EmitNamed(LetterKey(f), mods, out);
  } else if (const ByteKey* key = FindByKey(kKeypadKeys, f)) {
    if (mods & (kAlt | kMeta)) {
      EmitAlt(key->ch, out);
    } else {
      EmitKey(key->scan, key->ch, out);
    }
  }
  return Parsed::Input(k + 1);
}

// CSI: keys, mouse reports, and reports that type nothing.
KeyDecoder::Parsed KeyDecoder::ParseCsi(std::string_view p, size_t body, uint8_t mods, bool final,
                                        std::vector<DecodedInput>& out) {
  const size_t size = p.size();
  const auto first = static_cast<uint8_t>(p[body]);
  if (first == 'M') {  // X10 mouse: three bytes, each value + 32
    if (body + 4 > size) return Parsed::CutShort(size, final);
    MouseReport(static_cast<uint8_t>(p[body + 1]) - 32, static_cast<uint8_t>(p[body + 2]) - 32,
                static_cast<uint8_t>(p[body + 3]) - 32, false, out);
    return Parsed::Input(body + 4);
  }
  if (first == '[') {  // Linux console F1..F5: ESC [ [ A..E
    if (body + 1 >= size) return Parsed::CutShort(size, final);
    const auto f = static_cast<uint8_t>(p[body + 1]);
    if (f >= 'A' && f <= 'E') EmitNamed(static_cast<Named>(kF1 + (f - 'A')), mods, out);
    return Parsed::Input(body + 2);
  }
  // Parameter bytes, then intermediate bytes; rxvt's "$" (Shift) suffix
  // ends a key sequence instead.
  size_t k = body;
  for (bool intermediates = false; k < size; ++k) {
    const auto c = static_cast<uint8_t>(p[k]);
    if (c >= 0x20 && c <= 0x2F && c != '$') {
      intermediates = true;
    } else if (intermediates || c < 0x30 || c > 0x3F) {
      break;
    }
    if (k - body >= kMaxSequence) {  // runaway: drop it up to its final byte
      skipping_ = true;
      return Parsed::Bad(k);
    }
  }
  if (k == size) return Parsed::CutShort(size, final);
  const auto f = static_cast<uint8_t>(p[k]);
  if (f != '$' && (f < 0x40 || f > 0x7E)) return Parsed::Bad(k);  // malformed: drop the head
  CsiInput(first, f, p.substr(body, k - body), mods, out);
  return Parsed::Input(k + 1);
}

// A whole CSI sequence: first is its first byte after the introducer, f
// its final byte, parameters the bytes between.
void KeyDecoder::CsiInput(uint8_t first, uint8_t f, std::string_view parameters, uint8_t mods,
                          std::vector<DecodedInput>& out) {
  const Params params = ParseParams(parameters);
  if (first == '<') {  // SGR mouse: ESC [ < b ; x ; y M|m
    if ((f == 'M' || f == 'm') && params.count == 3) {
      MouseReport(params.value[0], params.value[1], params.value[2], f == 'm', out);
    }
    return;
  }
  if (params.private_marker) return;  // a report (device attributes ...), not a key
  if (f == 'M' && params.count == 3) {  // urxvt (1015) mouse: ESC [ b ; x ; y M
    MouseReport(params.value[0] - 32, params.value[1], params.value[2], false, out);
    return;
  }
  EmitCsiKey(f, params, mods, out);
}

KeyDecoder::Parsed KeyDecoder::ParseHigh(std::string_view p, bool final, std::vector<DecodedInput>& out) {
  const auto b = static_cast<uint8_t>(p[0]);
  if (utf8_) {
    const size_t length = static_cast<size_t>(pc::utf8::SequenceLength(b));
    bool valid_so_far = length >= 2;
    for (size_t i = 1; valid_so_far && i < length && i < p.size(); ++i) {
      valid_so_far = (static_cast<uint8_t>(p[i]) & 0xC0) == 0x80;
    }
    if (valid_so_far) {
      if (p.size() < length && !final) return Parsed::NeedMore();
      size_t pos = 0;
      char32_t cp = 0;
      if (p.size() >= length && pc::utf8::Decode(p, pos, cp)) {
        EmitUnicode(cp, out);
        return Parsed::Input(pos);
      }
    }
  }
  EmitAlt(static_cast<uint8_t>(b & 0x7F), out);  // 8-bit meta
  return Parsed::Input(1);
}

void KeyDecoder::MouseReport(int code, int column, int row, bool sgr_release,
                             std::vector<DecodedInput>& out) {
  if (code < 0) return;
  if (code & 128) return;  // buttons 8 and up
  const int button = code & 3;
  const bool motion = (code & 32) != 0;
  if (code & 64) {  // wheel: one notch is one line up or down
    if (!motion && !sgr_release && button < 2) {
      EmitKey(button == 0 ? scan::kUp : scan::kDown, 0, out);
    }
    return;
  }
  static constexpr uint8_t kBits[3] = {pc::mouse::kLeft, pc::mouse::kMiddle, pc::mouse::kRight};
  if (sgr_release) {
    if (button < 3) buttons_ &= static_cast<uint8_t>(~kBits[button]);
  } else if (button == 3) {
    buttons_ = 0;  // X10 release (which button is not said), or motion with none held
  } else {
    buttons_ |= kBits[button];
  }
  DecodedInput in;
  in.kind = DecodedInput::Kind::kMouse;
  in.column = column < 1 ? 1 : column;
  in.row = row < 1 ? 1 : row;
  in.buttons = buttons_;
  out.push_back(in);
}

}  // namespace host
