// ZModem's wire constants, frame types and the result codes shared by the
// framing layer, the receiver and the sender.
#pragma once
#include <cstdint>

namespace tolvan::zmodem {

// Framing bytes.
inline constexpr uint8_t ZPAD = 0x2A;    // '*' header lead-in
inline constexpr uint8_t ZDLE = 0x18;    // escape (also CAN)
inline constexpr uint8_t CAN = 0x18;
inline constexpr uint8_t ZBIN = 0x41;    // 'A' binary header, CRC-16
inline constexpr uint8_t ZHEX = 0x42;    // 'B' hex header
inline constexpr uint8_t ZBIN32 = 0x43;  // 'C' binary header, CRC-32
inline constexpr uint8_t XON = 0x11, XOFF = 0x13;

// Subpacket ends: the letter after ZDLE.
inline constexpr uint8_t ZCRCE = 0x68;  // end of frame, header follows
inline constexpr uint8_t ZCRCG = 0x69;  // frame goes on, no reply wanted
inline constexpr uint8_t ZCRCQ = 0x6A;  // frame goes on, ZACK wanted
inline constexpr uint8_t ZCRCW = 0x6B;  // end of frame, ZACK wanted
inline constexpr uint8_t ZRUB0 = 0x6C;  // escaped 0x7F
inline constexpr uint8_t ZRUB1 = 0x6D;  // escaped 0xFF

// Frame types.
inline constexpr int ZRQINIT = 0, ZRINIT = 1, ZSINIT = 2, ZACK = 3, ZFILE = 4, ZSKIP = 5, ZNAK = 6,
                     ZABORT = 7, ZFIN = 8, ZRPOS = 9, ZDATA = 10, ZEOF = 11, ZFERR = 12, ZCRC = 13,
                     ZCHALLENGE = 14, ZCOMPL = 15, ZCAN = 16, ZFREECNT = 17, ZCOMMAND = 18,
                     ZSTDERR = 19;

// Negative results of every read.
inline constexpr int kError = -1, kTimeout = -2, kCarrierLost = -3;

// Codes of the escaped-byte reader beyond the bytes 0..255.
inline constexpr int kGotCrcE = 0x100 | ZCRCE, kGotCrcG = 0x100 | ZCRCG, kGotCrcQ = 0x100 | ZCRCQ,
                     kGotCrcW = 0x100 | ZCRCW;
inline constexpr int kGotCan = 0x110;  // ZDLE and four CAN: the far end cancelled
inline constexpr bool IsEndCode(int c) { return c >= kGotCrcE && c <= kGotCrcW; }

// ZRINIT capability flags (ZF0). ESCCTL: the receiver wants every control
// character escaped (it drops those that come plain).
inline constexpr uint8_t CANFDX = 0x01, CANOVIO = 0x02, CANBRK = 0x04, CANFC32 = 0x20, ESCCTL = 0x40;
// ZFILE conversion option (ZF0) asking to resume an interrupted file.
inline constexpr uint8_t ZCRESUM = 3;

// Header flag positions: F0 is the last of the four header bytes.
inline constexpr int F0 = 3, F1 = 2, F2 = 1, F3 = 0;

inline constexpr int kBufferSize = 1024;  // data, file information, attention

}  // namespace tolvan::zmodem
