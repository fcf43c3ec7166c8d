// The state of one ZModem transfer, shared by the framing layer, the
// receiver and the sender (one transfer at a time).
#pragma once
#include <array>
#include <cstdint>

#include "transfer/zmodem_link.h"
#include "transfer/zmodem_protocol.h"
#include "transfer/zmodem_status.h"

namespace tolvan::zmodem {

class ZTrace;

// How one file of a session ended.
enum class FileResult { kDone, kSkipped, kFailed };

// The result as the transfer log words it.
constexpr const char* ResultText(FileResult r) {
  return r == FileResult::kDone ? "OK" : r == FileResult::kSkipped ? "skipped" : "failed";
}

// The status of a session that shows nothing.
inline ZStatus& NoStatus() {
  static ZStatus none;
  return none;
}

struct ZSession {
  explicit ZSession(ZLink& l, ZStatus& st = NoStatus()) : link(l), status(st) {}

  ZLink& link;
  ZStatus& status;
  uint32_t speed = 0;  // bits per second, as the caller passed it
  uint16_t rx_timeout = 100;  // tenths of a second

  // Header bytes P0..P3 (a position little-endian, or the flags F3..F0).
  std::array<uint8_t, 4> tx_header{};
  std::array<uint8_t, 4> rx_header{};
  int rx_frame_ind = 0;  // 0, ZBIN, ZHEX or ZBIN32: form of the last header read
  int rx_type = 0;
  bool tx_crc32 = false;  // send binary headers and data with CRC-32
  bool tx_escape_controls = false;  // the receiver asked for every control character escaped
  bool rx_crc32 = false;  // the last header or subpacket came with CRC-32
  uint32_t last_rx_pos = 0;

  int pushed_back = -1;  // a byte read ahead and put back (ZUnreadByte)

  uint16_t errors = 0;
  uint8_t last_sent = 0;  // of the escaping writer
  // What the header being read may still skip (garbage, extra ZPAD, XON/XOFF).
  int64_t garbage_left = 0;

  std::array<uint8_t, kBufferSize> data{};
  int data_count = 0;
  // Zero-terminated; one byte more than the protocol's buffer so that a
  // full subpacket still ends.
  std::array<uint8_t, kBufferSize + 1> attention{};

  ZTrace* trace = nullptr;  // receive only

  // For benchmarks and tests: resends asked for (every ZRPOS after the first
  // of a file) or made (every reposition of the sender).
  uint32_t retries = 0;
  uint32_t check_failures = 0;  // headers and subpackets that failed their check
};

}  // namespace tolvan::zmodem
