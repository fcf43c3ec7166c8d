// Building and reading ZModem byte streams in tests: the frames a scripted
// far end sends, and a decoder for what the session under test wrote.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "transfer/zmodem_crc.h"
#include "transfer/zmodem_frames.h"
#include "transfer/zmodem_link.h"

namespace tolvan::zmodem::script {

// ---- Frames a far end sends (made by the session's own writers) ----
struct Writer {
  // link stands before s because members are built in this order and s takes a reference to it.
  MemoryLink link;
  ZSession s{link};
  explicit Writer(bool crc32 = true) { s.tx_crc32 = crc32; }
};

// Flag bytes run the other way round from a position: f0 lands in the last byte, while Pos puts
// the lowest byte first, so Pos(2048) is {0, 8, 0, 0}.
inline std::array<uint8_t, 4> Flags(uint8_t f0, uint8_t f1 = 0) { return {0, 0, f1, f0}; }
inline std::array<uint8_t, 4> Pos(uint32_t p) {
  return {static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p >> 16),
          static_cast<uint8_t>(p >> 24)};
}

inline std::string Hex(int type, std::array<uint8_t, 4> header = {}) {
  Writer w;
  w.s.tx_header = header;
  ZSendHexHeader(w.s, type);
  return w.link.TakeSent();
}

inline std::string Bin(int type, std::array<uint8_t, 4> header, bool crc32 = true) {
  Writer w(crc32);
  w.s.tx_header = header;
  ZSendBinHeader(w.s, type);
  return w.link.TakeSent();
}

inline std::string Sub(const std::string& data, uint8_t end, bool crc32 = true) {
  Writer w(crc32);
  ZSendData(w.s, reinterpret_cast<const uint8_t*>(data.data()), static_cast<int>(data.size()), end);
  return w.link.TakeSent();
}

// The information subpacket as lrzsz writes it.
inline std::string FileInfo(const std::string& name, size_t size, uint32_t mtime = 0) {
  std::string octal;
  // Digits go in front, lowest three bits first, so 8 becomes "10"; the do loop makes a time of 0
  // come out as "0" and not as nothing.
  do {
    octal.insert(octal.begin(), static_cast<char>('0' + (mtime & 7)));
    mtime >>= 3;
  } while (mtime);
  std::string info = name;
  info += '\0';
  info += std::to_string(size) + " " + octal + " 100644 0 1 " + std::to_string(size);
  info += '\0';
  return info;
}

// A whole file as sz sends it after ZRPOS(start): ZDATA and 1024-byte
// subpackets, the last ending ZCRCE, then ZEOF.
inline std::string FileData(const std::string& data, size_t start = 0, bool crc32 = true) {
  std::string out = Bin(ZDATA, Pos(static_cast<uint32_t>(start)), crc32);
  size_t at = start;
  // start may be at most data.size(). If it equals the size, as with an empty file, the body still
  // runs once and sends an empty ZCRCE subpacket. 2500 bytes from 0 go as 1024 and 1024 with
  // ZCRCG, then 452 with ZCRCE.
  do {
    const size_t n = std::min<size_t>(1024, data.size() - at);
    out += Sub(data.substr(at, n), at + n >= data.size() ? ZCRCE : ZCRCG, crc32);
    at += n;
  } while (at < data.size());
  return out + Bin(ZEOF, Pos(static_cast<uint32_t>(data.size())), crc32);
}

// ---- Decoding what the session wrote ----
struct Frame {
  enum Kind { kHex, kBin16, kBin32, kData } kind = kHex;
  int type = -1;
  std::array<uint8_t, 4> header{};
  std::string data;  // kData
  uint8_t end = 0;
  bool check_ok = false;
  std::string check;  // the check bytes as sent, unescaped
  uint32_t pos() const { return ZHeaderPosition(header); }
};

// Reads whole frames from a stream, from where the last call stopped;
// bytes outside frames (text, XON, CAN) are skipped.
class Decoder {
 public:
  // stream must be the one given before, only longer, because pos_ is an index into it. A frame
  // cut off at the end does not move pos_ past its start, so the next call reads it again from
  // there.
  std::vector<Frame> Take(const std::string& stream) {
    std::vector<Frame> frames;
    for (;;) {
      size_t at = pos_;
      Frame f;
      if (in_data_) {
        if (!Subpacket(stream, at, f)) break;
        // ZCRCG and ZCRCQ promise another subpacket; after ZCRCE or ZCRCW a header is looked for.
        in_data_ = f.end == ZCRCG || f.end == ZCRCQ;
      } else {
        const size_t pad = stream.find('*', at);
        if (pad == std::string::npos) {
          pos_ = stream.size();
          break;
        }
        at = pad;
        const int r = Header(stream, at, f);
        if (r == 0) break;  // incomplete
        if (r < 0) {
          // Only this one asterisk is given up, so a header that starts right behind it is still
          // found.
          pos_ = pad + 1;
          continue;
        }
        // Subpackets do not say which check they carry; it follows from the form of the header
        // before them.
        crc32_ = f.kind == Frame::kBin32;
        in_data_ = f.kind != Frame::kHex && (f.type == ZFILE || f.type == ZDATA || f.type == ZSINIT ||
                                             f.type == ZCOMMAND);
      }
      pos_ = at;
      frames.push_back(f);
    }
    return frames;
  }

 private:
  // One unescaped byte: 0..255, 0x100 | end letter, or -1 when incomplete.
  static int Unescaped(const std::string& s, size_t& at) {
    for (;;) {
      if (at >= s.size()) return -1;
      const auto c = static_cast<uint8_t>(s[at++]);
      // Flow control bytes may be slipped in by the line, so they are dropped with the high bit
      // clear or set (0x11, 0x13, 0x91, 0x93).
      if ((c & 0x7F) == XON || (c & 0x7F) == XOFF) continue;
      if (c != ZDLE) return c;
      if (at >= s.size()) return -1;
      const auto e = static_cast<uint8_t>(s[at++]);
      // The 0x100 bit keeps an end mark apart from the same letter as plain data; callers test for
      // it with c > 255.
      if (e >= ZCRCE && e <= ZCRCW) return 0x100 | e;
      if (e == ZRUB0) return 0x7F;
      if (e == ZRUB1) return 0xFF;
      return e ^ 0x40;
    }
  }

  static int HexDigit(char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; }

  // 1 a header, 0 incomplete, -1 not a header here.
  int Header(const std::string& s, size_t& at, Frame& f) {
    size_t i = at;
    while (i < s.size() && s[i] == '*') ++i;
    if (i + 2 > s.size()) return 0;
    if (static_cast<uint8_t>(s[i]) != ZDLE) return -1;
    const char form = s[i + 1];
    i += 2;
    uint8_t b[9];
    if (form == 'B') {
      // Seven bytes of two digits each: type, four header bytes, CRC16. What follows the digits is
      // left to Take, which passes over it to the next asterisk.
      if (i + 14 > s.size()) return 0;
      for (int k = 0; k < 7; ++k) {
        const int hi = HexDigit(s[i + 2 * k]), lo = HexDigit(s[i + 2 * k + 1]);
        if (hi < 0 || lo < 0) return -1;
        b[k] = static_cast<uint8_t>(hi << 4 | lo);
      }
      i += 14;
      f.kind = Frame::kHex;
      f.check_ok = Crc16Of(b, 5) == (b[5] << 8 | b[6]);
      f.check.assign(reinterpret_cast<const char*>(b + 5), 2);
    } else if (form == 'A' || form == 'C') {
      const int n = form == 'C' ? 9 : 7;
      for (int k = 0; k < n; ++k) {
        const int c = Unescaped(s, i);
        if (c < 0) return 0;
        if (c > 255) return -1;
        b[k] = static_cast<uint8_t>(c);
      }
      f.kind = form == 'C' ? Frame::kBin32 : Frame::kBin16;
      // A CRC32 run over the header and its own check leaves a fixed residue, so the sent value
      // need not be put together. The CRC16 is compared by value, high byte first.
      f.check_ok = form == 'C' ? Crc32Register(b, 9) == kCrc32Residue : Crc16Of(b, 5) == (b[5] << 8 | b[6]);
      f.check.assign(reinterpret_cast<const char*>(b + 5), static_cast<size_t>(n - 5));
    } else {
      return -1;
    }
    f.type = b[0];
    for (int k = 0; k < 4; ++k) f.header[k] = b[k + 1];
    at = i;
    return 1;
  }

  bool Subpacket(const std::string& s, size_t& at, Frame& f) {
    size_t i = at;
    f.kind = Frame::kData;
    for (;;) {
      const int c = Unescaped(s, i);
      if (c < 0) return false;
      if (c > 255) {
        f.end = static_cast<uint8_t>(c);
        break;
      }
      f.data += static_cast<char>(c);
    }
    uint8_t check[4];
    const int n = crc32_ ? 4 : 2;
    for (int k = 0; k < n; ++k) {
      const int c = Unescaped(s, i);
      if (c < 0 || c > 255) return false;
      check[k] = static_cast<uint8_t>(c);
    }
    f.check.assign(reinterpret_cast<const char*>(check), static_cast<size_t>(n));
    // The check covers the end letter too, but not the ZDLE before it.
    std::string covered = f.data + static_cast<char>(f.end);
    const auto* p = reinterpret_cast<const uint8_t*>(covered.data());
    if (crc32_) {
      // The CRC32 comes low byte first and inverted. check[3] is widened before the shift because
      // 0x80 and up would run into the sign bit of int.
      const uint32_t sent = check[0] | check[1] << 8 | check[2] << 16 | static_cast<uint32_t>(check[3]) << 24;
      f.check_ok = ~Crc32Register(p, covered.size()) == sent;
    } else {
      f.check_ok = Crc16Of(p, covered.size()) == (check[0] << 8 | check[1]);
    }
    at = i;
    return true;
  }

  size_t pos_ = 0;
  // Kept between calls, like crc32_, so a stream that stops between two subpackets is taken up as
  // data and not searched for a header.
  bool in_data_ = false;
  bool crc32_ = false;
};

}  // namespace tolvan::zmodem::script
