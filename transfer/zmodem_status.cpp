// The texts of the ZModem status reports.
#include "transfer/zmodem_status.h"

#include <cstdio>
#include <iterator>

namespace tolvan::zmodem {
namespace {

// Turns session codes, byte counts and rates into the short texts that a front end shows. The
// functions keep no state and can be called in any order. The table is indexed by code plus 3,
// which puts the three negative read results first.
constexpr std::string_view kFrameNames[] = {
    "No Carrier", "Timeout  ", "Error    ", "RQInit   ",  "RInit    ",  "SInit    ",  "Ack      ",
    "File     ",  "Skip     ", "Nak      ", "Aborted  ",  "Finished ",  "RPos     ",  "Data     ",
    "End of File", "File Error", "CRC      ", "Challenge", "Completed", "CAN      ", "FreeCnt  ",
    "Command  ",  "STDErr   ", "Unknown  ",
};
static_assert(std::size(kFrameNames) == 24);

}  // namespace

std::string_view FrameName(int code) {
  // Code 20 picks the last entry, so 21 or -4 reads as unknown and the index stays within 0..23.
  if (code < -3 || code > 20) code = 20;
  return kFrameNames[code + 3];
}

std::string MinutesText(uint32_t bytes, uint32_t speed) {
  // Also keeps the division below defined. 57600 bytes at 9600 give 576000 / 9600 / 60 = "1.00".
  if (bytes == 0 || speed == 0) return "0.00";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(bytes) * 10.0 / speed / 60.0);
  return text;
}

// Rounds up after dividing, so sizes near the 32-bit limit cannot wrap; 1025 gives 1 + 1 = 2.
uint32_t BlockCount(uint32_t bytes) { return bytes / 1024 + (bytes % 1024 != 0 ? 1 : 0); }

std::string RateText(uint32_t rate) {
  char text[32];
  std::snprintf(text, sizeof text, "%4u cps", rate);
  return text;
}

}  // namespace tolvan::zmodem
