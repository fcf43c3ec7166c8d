// The ZModem framing layer shared by the receiver and the sender: timed
// reads, ZDLE escaping, the hex and binary header forms with their CRCs,
// data subpackets, the header reader with its cancel detection, and the
// cancel sequence. Every function works on the session's link.
//
// Reads return a byte (0..255) or a negative code: kError, kTimeout,
// kCarrierLost. The escaped-byte reader adds the subpacket ends
// (kGotCrcE..kGotCrcW) and kGotCan.
#pragma once
#include <cstdint>
#include <string_view>

#include "transfer/zmodem_session.h"

namespace tolvan::zmodem {

// ---- Port-level helpers ----
// A byte within tenths of a second; one already received comes at once.
int ZReadByte(ZSession& s, int tenths);
int ZReadByteDefault(ZSession& s);
// Puts one byte back for the next read.
void ZUnreadByte(ZSession& s, uint8_t b);
// A byte has been received (one put back included).
bool ZCharReady(ZSession& s);
// ZReadByteDefault with bit 7 cleared and XON/XOFF skipped. Inside the
// header reader every skipped XON/XOFF counts against its garbage
// allowance, so an endless stream of them ends the read with kError.
int ZReadNoParity(ZSession& s);
// Drops what has been received (at most a few ringfuls, so that a far end
// that never stops cannot hold the session here).
void ZDrainInput(ZSession& s);

// ---- Escaping ----
int ZReadEscaped(ZSession& s);
// One byte, escaped where it must be: DLE, XON, XOFF and ZDLE (with either
// parity), CR after '@', and every control character when the receiver
// asked for that (tx_escape_controls).
void ZSendEscaped(ZSession& s, uint8_t b);
// Sends a zero-terminated string (at most kBufferSize bytes) raw; 0xDD
// sends a break, 0xDE waits 2 s. Stops early when a key is waiting, so the
// key can cancel the session at the next check.
void ZSendString(ZSession& s, const uint8_t* text);
void ZSendString(ZSession& s, std::string_view text);

// ---- Headers ----
void ZStoreHeader(ZSession& s, uint32_t position);
uint32_t ZHeaderPosition(const std::array<uint8_t, 4>& header);
void ZSendHexHeader(ZSession& s, int type);
void ZSendBinHeader(ZSession& s, int type);
// Reads the next header into rx_header and returns its type, or kError,
// kTimeout, kCarrierLost, or ZCAN for a cancel (the far end's, or Escape
// pressed here, which also sends the cancel sequence).
int ZGetHeader(ZSession& s);

// ---- Data subpackets ----
void ZSendData(ZSession& s, const uint8_t* data, int length, uint8_t end);
// Reads one subpacket into buffer (at most max bytes; count gets how many)
// and returns its end code (kGotCrcE..kGotCrcW), or kError, kTimeout,
// kCarrierLost, or ZCAN.
int ZReadData(ZSession& s, uint8_t* buffer, int max, int& count);

// ---- Cancel ----
void ZCancel(ZSession& s);

}  // namespace tolvan::zmodem
