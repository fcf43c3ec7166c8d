// The ZModem framing layer.
//
// Departures from the plain description, on purpose: a byte already
// received is taken before the carrier is looked at, so bytes that came
// before a hang-up are not thrown away; the escaped-byte reader drops raw
// XON/XOFF (the writer always escapes them), so the XON that trails a hex
// header does not spoil the data subpacket after it (lrzsz's sz -e sends
// ZSINIT so); extra ZPADs and skipped XON/XOFF inside the header reader
// count against its garbage allowance, so no endless stream of them can
// hold it; a cancel (ZDLE and four CAN) inside a binary header reads as
// ZCAN; the drain and the attention string are bounded.
#include "transfer/zmodem_frames.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "transfer/zmodem_crc.h"
#include "transfer/zmodem_trace.h"

namespace tolvan::zmodem {
namespace {

constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kSendBreak = 0xDD, kSendPause = 0xDE;
constexpr int kDrainLimit = 8192;

constexpr char kHexDigits[] = "0123456789abcdef";

// How the escaping writer sends a byte: kAsIs, kEscape (ZDLE and the byte
// with bit 6 flipped), or kEscapeAfterAt (escaped when the byte sent last
// was '@' with either parity: CR, so that no "@ CR" reaches a modem).
enum Escaping : uint8_t { kAsIs, kEscape, kEscapeAfterAt };

// DLE, XON, XOFF and ZDLE always go escaped (by their low seven bits);
// every control character when the receiver asked for that.
constexpr std::array<Escaping, 256> MakeEscaping(bool controls) {
  std::array<Escaping, 256> t{};
  for (unsigned b = 0; b < 256; ++b) {
    const unsigned low = b & 0x7F;
    if (low == 0x10 || low == 0x11 || low == 0x13 || low == 0x18 || (controls && (b & 0x60) == 0)) {
      t[b] = kEscape;
    } else if (low == 0x0D) {
      t[b] = kEscapeAfterAt;
    }
  }
  return t;
}
constexpr std::array<Escaping, 256> kEscaping = MakeEscaping(false);
constexpr std::array<Escaping, 256> kEscapingControls = MakeEscaping(true);

// Bytes the escaped-byte reader returns as they come: all but ZDLE and
// XON/XOFF with either parity.
constexpr std::array<bool, 256> MakePlain() {
  std::array<bool, 256> t{};
  for (unsigned b = 0; b < 256; ++b) t[b] = b != ZDLE && (b & 0x7F) != XON && (b & 0x7F) != XOFF;
  return t;
}
constexpr std::array<bool, 256> kPlain = MakePlain();

// Eight bytes at a time: a word, and whether one of its bytes is zero.
constexpr uint64_t kOnes = 0x0101010101010101u;
uint64_t Word(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}
bool HasZeroByte(uint64_t v) { return ((v - kOnes) & ~v & (kOnes * 0x80)) != 0; }
// Holds XON or XOFF with either parity (bits 1 and 7 masked off).
bool HasFlowByte(uint64_t w) { return HasZeroByte((w & (kOnes * 0x7D)) ^ (kOnes * XON)); }

// How many bytes from p on are plain, eight at a time while no word holds
// ZDLE or XON/XOFF.
size_t PlainPrefix(const uint8_t* p, size_t n) {
  size_t i = 0;
  while (i + 8 <= n) {
    const uint64_t w = Word(p + i);
    if (HasZeroByte(w ^ (kOnes * ZDLE)) || HasFlowByte(w)) break;
    i += 8;
  }
  while (i < n && kPlain[p[i]]) ++i;
  return i;
}

// How many bytes from p on the escaping writer sends as they are, eight at
// a time while no word holds a byte it may escape (by the low seven bits
// DLE, XON, XOFF, ZDLE or CR; with controls, any control character).
size_t AsIsPrefix(const uint8_t* p, size_t n, bool controls, const std::array<Escaping, 256>& escaping) {
  size_t i = 0;
  while (i + 8 <= n) {
    const uint64_t w = Word(p + i);
    if (controls) {
      if (HasZeroByte(w & (kOnes * 0x60))) break;
    } else {
      const uint64_t low = w & (kOnes * 0x7F);
      if (HasFlowByte(w) || HasZeroByte(low ^ (kOnes * 0x10)) || HasZeroByte(low ^ (kOnes * ZDLE)) ||
          HasZeroByte(low ^ (kOnes * 0x0D)))
        break;
    }
    i += 8;
  }
  while (i < n && escaping[p[i]] == kAsIs) ++i;
  return i;
}

// The data byte a byte after ZDLE stands for, or -1 where the escaped-byte
// reader makes something else of it (a subpacket end, a cancel, flow
// control skipped, an error).
constexpr std::array<int16_t, 256> MakeEscapedData() {
  std::array<int16_t, 256> t{};
  for (unsigned c = 0; c < 256; ++c) {
    t[c] = -1;
    if (c == CAN || (c & 0x7F) == XON || (c & 0x7F) == XOFF || (c >= ZCRCE && c <= ZCRCW)) continue;
    if (c == ZRUB0) t[c] = 0x7F;
    else if (c == ZRUB1) t[c] = 0xFF;
    else if ((c & 0x60) == 0x40) t[c] = static_cast<int16_t>(c ^ 0x40);
  }
  return t;
}
constexpr std::array<int16_t, 256> kEscapedData = MakeEscapedData();

// What goes to the link, collected and sent in one piece (Send): raw bytes
// and bytes escaped as ZSendEscaped escapes them.
class Outgoing {
 public:
  explicit Outgoing(ZSession& s)
      : s_(s),
        controls_(s.tx_escape_controls),
        escaping_(controls_ ? kEscapingControls : kEscaping),
        last_(s.last_sent) {}

  void Raw(uint8_t b) {
    if (count_ == bytes_.size()) Flush();
    bytes_[count_++] = b;
  }
  void Escaped(uint8_t b) {
    if (count_ + 2 > bytes_.size()) Flush();
    const Escaping e = escaping_[b];
    if (e == kEscape || (e == kEscapeAfterAt && (last_ & 0x7F) == 0x40)) {
      bytes_[count_++] = ZDLE;
      b ^= 0x40;
    }
    bytes_[count_++] = b;
    last_ = b;
  }
  void Escaped(const uint8_t* data, size_t length) {
    for (size_t i = 0; i < length;) {
      if (count_ + 2 > bytes_.size()) Flush();
      const size_t as_is = AsIsPrefix(data + i, std::min(length - i, bytes_.size() - count_), controls_, escaping_);
      if (as_is > 0) {
        std::memcpy(bytes_.data() + count_, data + i, as_is);
        count_ += as_is;
        i += as_is;
        last_ = data[i - 1];
      }
      if (i < length) Escaped(data[i++]);
    }
  }
  void Hex(uint8_t b) {
    Raw(static_cast<uint8_t>(kHexDigits[b >> 4]));
    Raw(static_cast<uint8_t>(kHexDigits[b & 15]));
  }
  void Send() {
    Flush();
    s_.last_sent = last_;
  }

 private:
  void Flush() {
    if (count_ > 0) s_.link.SendBytes({bytes_.data(), count_});
    count_ = 0;
  }

  ZSession& s_;
  bool controls_;
  const std::array<Escaping, 256>& escaping_;
  uint8_t last_;
  size_t count_ = 0;
  std::array<uint8_t, 2 * kBufferSize + 32> bytes_;  // a whole subpacket escaped
};

int HexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Two lower-case hex digits.
int ReadHexByte(ZSession& s) {
  int hi = ZReadNoParity(s);
  if (hi < 0) return hi;
  hi = HexValue(hi);
  if (hi < 0) return kError;
  int lo = ZReadNoParity(s);
  if (lo < 0) return lo;
  lo = HexValue(lo);
  if (lo < 0) return kError;
  return (hi << 4) | lo;
}

void CheckFailed(ZSession& s) {
  ++s.errors;
  ++s.check_failures;
  s.status.Errors(s.errors);
}

// A header read whole and checked: type then P0..P3. Its position is
// kept as the last one received.
int KeepHeader(ZSession& s, const uint8_t* bytes) {
  s.rx_type = bytes[0];
  for (int i = 0; i < 4; ++i) s.rx_header[i] = bytes[i + 1];
  s.last_rx_pos = ZHeaderPosition(s.rx_header);
  return bytes[0];
}

int ReadHexHeader(ZSession& s) {
  uint8_t bytes[7];
  uint16_t crc = 0;
  for (uint8_t& b : bytes) {
    const int c = ReadHexByte(s);
    if (c < 0) return c;
    b = static_cast<uint8_t>(c);
    crc = Crc16Update(b, crc);
  }
  if (crc != 0) {
    CheckFailed(s);
    return kError;
  }
  if (ZReadByte(s, 1) == '\r') ZReadByte(s, 1);
  return KeepHeader(s, bytes);
}

int ReadBinaryHeader(ZSession& s, bool crc32) {
  uint8_t bytes[9];
  const int count = crc32 ? 9 : 7;
  for (int i = 0; i < count; ++i) {
    const int c = ZReadEscaped(s);
    if (c == kGotCan) return ZCAN;
    if (c < 0) return c;
    if (c > 255) return kError;
    bytes[i] = static_cast<uint8_t>(c);
  }
  bool good;
  if (crc32) {
    good = Crc32Register(bytes, 9) == kCrc32Residue;
    s.rx_crc32 = true;
  } else {
    uint16_t crc = 0;
    for (int i = 0; i < 7; ++i) crc = Crc16Update(bytes[i], crc);
    good = crc == 0;
  }
  if (!good) {
    CheckFailed(s);
    return kError;
  }
  return KeepHeader(s, bytes);
}

}  // namespace

// ---- Port-level helpers ----

int ZReadByte(ZSession& s, int tenths) {
  if (s.pushed_back >= 0) {
    const int b = s.pushed_back;
    s.pushed_back = -1;
    return b;
  }
  ZLink& link = s.link;
  if (link.CharReady()) return link.TakeByte();
  const uint64_t deadline = link.NowMicros() + static_cast<uint64_t>(tenths < 0 ? 0 : tenths) * 100'000;
  for (;;) {
    if (!link.Carrier()) return kCarrierLost;
    if (link.CharReady()) return link.TakeByte();
    if (!link.WaitInput(deadline)) return kTimeout;
  }
}

int ZReadByteDefault(ZSession& s) { return ZReadByte(s, s.rx_timeout); }

void ZUnreadByte(ZSession& s, uint8_t b) { s.pushed_back = b; }
bool ZCharReady(ZSession& s) { return s.pushed_back >= 0 || s.link.CharReady(); }

int ZReadNoParity(ZSession& s) {
  for (;;) {
    int c = ZReadByteDefault(s);
    if (c < 0) return c;
    c &= 0x7F;
    if (c != XON && c != XOFF) return c;
    if (--s.garbage_left < 0) return kError;
  }
}

void ZDrainInput(ZSession& s) {
  s.pushed_back = -1;
  for (int i = 0; i < kDrainLimit && s.link.Carrier() && s.link.CharReady(); ++i) s.link.TakeByte();
}

// ---- Escaping ----

// Raw XON and XOFF never belong to the data (the writer escapes them): a
// hex header's trailing XON, or flow control on the way.
static int ReadSkippingFlow(ZSession& s) {
  for (int skipped = 0;; ++skipped) {
    const int c = ZReadByteDefault(s);
    if (c < 0 || ((c & 0x7F) != XON && (c & 0x7F) != XOFF)) return c;
    if (skipped == kBufferSize) return kError;
  }
}

int ZReadEscaped(ZSession& s) {
  int c = ReadSkippingFlow(s);
  if (c != ZDLE) return c;
  c = ReadSkippingFlow(s);
  for (int reads = 1; c == CAN && reads < 4; ++reads) c = ReadSkippingFlow(s);
  if (c == CAN) return kGotCan;
  if (c < 0) return c;
  if (c >= ZCRCE && c <= ZCRCW) return 0x100 | c;
  const int data = kEscapedData[c];
  return data >= 0 ? data : kError;
}

void ZSendEscaped(ZSession& s, uint8_t b) {
  Outgoing out(s);
  out.Escaped(b);
  out.Send();
}

void ZSendString(ZSession& s, const uint8_t* text) {
  for (int i = 0; i < kBufferSize && text[i] != 0; ++i) {
    if (s.link.KeyWaiting()) return;
    if (text[i] == kSendBreak) s.link.SendBreak();
    else if (text[i] == kSendPause) s.link.Pause(2000);
    else s.link.SendRaw(text[i]);
  }
}

void ZSendString(ZSession& s, std::string_view text) {
  for (char c : text) s.link.SendRaw(static_cast<uint8_t>(c));
}

// ---- Headers ----

void ZStoreHeader(ZSession& s, uint32_t position) {
  for (int i = 0; i < 4; ++i) s.tx_header[i] = static_cast<uint8_t>(position >> (8 * i));
}

uint32_t ZHeaderPosition(const std::array<uint8_t, 4>& h) {
  return h[0] | (h[1] << 8) | (h[2] << 16) | (static_cast<uint32_t>(h[3]) << 24);
}

void ZSendHexHeader(ZSession& s, int type) {
  Outgoing out(s);
  out.Raw(ZPAD);
  out.Raw(ZPAD);
  out.Raw(ZDLE);
  out.Raw(ZHEX);
  uint8_t bytes[5] = {static_cast<uint8_t>(type), s.tx_header[0], s.tx_header[1], s.tx_header[2],
                      s.tx_header[3]};
  for (uint8_t b : bytes) out.Hex(b);
  const uint16_t crc = Crc16Of(bytes, 5);
  out.Hex(static_cast<uint8_t>(crc >> 8));
  out.Hex(static_cast<uint8_t>(crc));
  out.Raw('\r');
  out.Raw('\n');
  if (type != ZFIN && type != ZACK) out.Raw(XON);
  out.Send();
  if (!s.link.Carrier()) s.link.PurgeOutput();
}

void ZSendBinHeader(ZSession& s, int type) {
  const uint8_t bytes[5] = {static_cast<uint8_t>(type), s.tx_header[0], s.tx_header[1], s.tx_header[2],
                            s.tx_header[3]};
  Outgoing out(s);
  out.Raw(ZPAD);
  out.Raw(ZDLE);
  if (s.tx_crc32) {
    out.Raw(ZBIN32);
    out.Escaped(bytes, 5);
    const uint32_t crc = ~Crc32Register(bytes, 5);
    for (int i = 0; i < 4; ++i) out.Escaped(static_cast<uint8_t>(crc >> (8 * i)));
  } else {
    out.Raw(ZBIN);
    out.Escaped(bytes, 5);
    const uint16_t crc = Crc16Of(bytes, 5);
    out.Escaped(static_cast<uint8_t>(crc >> 8));
    out.Escaped(static_cast<uint8_t>(crc));
  }
  out.Send();
  if (type != ZDATA) s.link.Pause(500);
}

int ZGetHeader(ZSession& s) {
  s.garbage_left = 2 * static_cast<int64_t>(s.speed);
  int can_left = 5;
  s.rx_crc32 = false;
  // kLook reads a byte where a header may start; kCan follows a CAN,
  // kPad a ZPAD; kGarbage counts a byte that fits nowhere.
  enum class Step { kLook, kCan, kPad, kGarbage } step = Step::kLook;
  int c = 0;
  for (;;) {
    switch (step) {
      case Step::kLook:
        if (s.link.EscapePressed()) {
          ZCancel(s);
          s.status.Message("Cancelled from keyboard");
          return ZCAN;
        }
        s.rx_frame_ind = 0;
        s.rx_type = 0;
        c = ZReadNoParity(s);
        if (c == kTimeout || c == kCarrierLost) return c;
        step = c == CAN ? Step::kCan : c == ZPAD ? Step::kPad : Step::kGarbage;
        break;

      case Step::kCan:
        if (--can_left < 0) return ZCAN;
        c = ZReadByte(s, 1);
        if (c == kTimeout) {
          step = Step::kLook;
        } else if (c == 'k' || c == kCarrierLost) {
          return c == 'k' ? kError : c;
        } else if (c == CAN) {
          if (--can_left < 0) return ZCAN;
          step = Step::kLook;
        } else {
          step = Step::kPad;  // read on as after a ZPAD
        }
        break;

      case Step::kPad:
        can_left = 5;
        do {
          c = ZReadNoParity(s);
        } while (c == ZPAD && --s.garbage_left >= 0);
        if (c == kTimeout || c == kCarrierLost) return c;
        if (c != CAN) {
          step = Step::kGarbage;
          break;
        }
        c = ZReadNoParity(s);
        if (c == ZBIN32 || c == ZBIN || c == ZHEX) {
          s.rx_frame_ind = c;
          return c == ZHEX ? ReadHexHeader(s) : ReadBinaryHeader(s, c == ZBIN32);
        }
        if (c == kTimeout || c == kCarrierLost) return c;
        step = c == CAN ? Step::kCan : Step::kGarbage;
        break;

      case Step::kGarbage:
        if (--s.garbage_left < 0) {
          CheckFailed(s);
          s.status.Message("Header is FUBAR");
          return kError;
        }
        if (c != CAN) can_left = 5;
        step = Step::kLook;
        break;
    }
  }
}

// ---- Data subpackets ----

void ZSendData(ZSession& s, const uint8_t* data, int length, uint8_t end) {
  const auto count = static_cast<size_t>(length);
  Outgoing out(s);
  out.Escaped(data, count);
  out.Raw(ZDLE);
  out.Raw(end);
  if (s.tx_crc32) {
    const uint32_t crc = ~Crc32Update(end, Crc32Register(data, count));
    for (int i = 0; i < 4; ++i) out.Escaped(static_cast<uint8_t>(crc >> (8 * i)));
  } else {
    uint16_t crc = Crc16Update(end, Crc16Register(data, count));
    crc = Crc16Update(0, Crc16Update(0, crc));
    out.Escaped(static_cast<uint8_t>(crc >> 8));
    out.Escaped(static_cast<uint8_t>(crc));
  }
  if (end == ZCRCW) out.Raw(XON);
  out.Send();
  if (end == ZCRCW) s.link.Pause(500);
}

namespace {

// The check bytes after a subpacket end: 0 when they are good, else the
// code that ends the read.
int ReadDataCheck(ZSession& s, bool crc32, uint32_t crc) {
  const int bytes = crc32 ? 4 : 2;
  for (int i = 0; i < bytes; ++i) {
    const int c = ZReadEscaped(s);
    if (c == kGotCan) return ZCAN;
    if (c < 0) return c;
    if (c > 255) return kError;
    crc = crc32 ? Crc32Update(static_cast<uint8_t>(c), crc)
                : Crc16Update(static_cast<uint8_t>(c), static_cast<uint16_t>(crc));
  }
  if (crc32 ? crc == kCrc32Residue : crc == 0) return 0;
  CheckFailed(s);
  return kError;
}

// The data bytes the link has already received, decoded straight from its
// runs into out (at most room of them), up to a byte that needs the
// byte-wise reader: ZDLE before anything but an escaped data byte, an
// escape cut by the end of a run, or flow control. The trace gets a code
// for each, as the byte-wise reader gives them. Returns how many.
size_t TakeDataRuns(ZSession& s, ZTrace* trace, uint8_t* out, size_t room) {
  size_t total = 0;
  for (;;) {
    const std::span<const uint8_t> run = s.link.Received();
    const size_t limit = std::min(room - total, trace ? trace->DataRoom() : SIZE_MAX);
    size_t i = 0, n = 0;
    while (i < run.size() && n < limit) {
      const size_t plain = PlainPrefix(run.data() + i, std::min(run.size() - i, limit - n));
      std::memcpy(out + total + n, run.data() + i, plain);
      i += plain;
      n += plain;
      if (i == run.size() || n == limit) break;
      if (run[i] != ZDLE || i + 1 == run.size() || kEscapedData[run[i + 1]] < 0) break;
      out[total + n++] = static_cast<uint8_t>(kEscapedData[run[i + 1]]);
      i += 2;
    }
    if (i == 0) return total;
    s.link.Consume(i);
    if (trace) trace->DataCodes(n);
    total += n;
    if (i < run.size() && n < limit) return total;
  }
}

}  // namespace

int ZReadData(ZSession& s, uint8_t* buffer, int max, int& count) {
  const bool crc32 = s.rx_frame_ind == ZBIN32;
  if (crc32) s.rx_crc32 = true;
  s.status.BlockCheck(crc32);
  ZTrace* trace = crc32 ? s.trace : nullptr;
  uint32_t crc = crc32 ? kCrc32Start : 0;
  count = 0;
  for (;;) {
    if (s.pushed_back < 0 && count < max) {
      uint8_t* at = buffer + count;
      const size_t got = TakeDataRuns(s, trace, at, static_cast<size_t>(max - count));
      crc = crc32 ? Crc32Register(at, got, crc) : Crc16Register(at, got, static_cast<uint16_t>(crc));
      count += static_cast<int>(got);
    }
    const int c = ZReadEscaped(s);
    if (trace) trace->Code(c);
    if (c >= 0 && c <= 255) {
      if (count >= max) {
        s.status.Message("Long packet");
        return kError;
      }
      buffer[count++] = static_cast<uint8_t>(c);
      crc = crc32 ? Crc32Update(static_cast<uint8_t>(c), crc)
                  : Crc16Update(static_cast<uint8_t>(c), static_cast<uint16_t>(crc));
      continue;
    }
    if (IsEndCode(c)) {
      const auto letter = static_cast<uint8_t>(c);
      crc = crc32 ? Crc32Update(letter, crc) : Crc16Update(letter, static_cast<uint16_t>(crc));
      const int check = ReadDataCheck(s, crc32, crc);
      return check == 0 ? c : check;
    }
    switch (c) {
      case kGotCan:
        if (!crc32) s.status.Message("Got CANned");
        return ZCAN;
      case kTimeout: return kTimeout;
      case kCarrierLost:
        if (!crc32) s.status.Message("Lost carrier");
        return kCarrierLost;
      default:
        s.status.Message("Debris");
        ZDrainInput(s);
        return c;
    }
  }
}

// ---- Cancel ----

void ZCancel(ZSession& s) {
  s.link.PurgeOutput();
  for (int i = 0; i < 8; ++i) {
    s.link.SendRaw(CAN);
    s.link.Pause(100);
  }
  for (int i = 0; i < 10; ++i) s.link.SendRaw(kBackspace);
}

}  // namespace tolvan::zmodem
