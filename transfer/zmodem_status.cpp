// The ZModem status window.
#include "transfer/zmodem_status.h"

#include <cstdio>

#include "ui/screen.h"

namespace tolvan::zmodem {
namespace {

constexpr uint8_t kBorderAttr = 19, kTitleAttr = 31, kBodyAttr = 19, kLabelAttr = 30, kFieldAttr = 31;
constexpr int kNumberWidth = 10;   // a 32-bit number
constexpr int kFrameWidth = 11;    // the longest name, "End of File"
constexpr int kStatusWidth = 38;

constexpr std::string_view kFrameNames[] = {
    "No Carrier", "Timeout  ", "Error    ", "RQInit   ",  "RInit    ",  "SInit    ",  "Ack      ",
    "File     ",  "Skip     ", "Nak      ", "Aborted  ",  "Finished ",  "RPos     ",  "Data     ",
    "End of File", "File Error", "CRC      ", "Challenge", "Completed", "CAN      ", "FreeCnt  ",
    "Command  ",  "STDErr   ", "Unknown  ",
};
static_assert(std::size(kFrameNames) == 24);

void Field(ZSession& s, int x, int y, std::string_view text, int width) {
  if (!s.display) return;
  ui::ScreenWriteAt(x, y, kFieldAttr, ui::PadText(text, width));
}

void Number(ZSession& s, int x, int y, uint32_t value) { Field(s, x, y, std::to_string(value), kNumberWidth); }

}  // namespace

std::string_view FrameName(int code) {
  if (code < -3 || code > 20) code = 20;
  return kFrameNames[code + 3];
}

std::string MinutesText(uint32_t bytes, uint32_t speed) {
  if (bytes == 0 || speed == 0) return "0.00";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(bytes) * 10.0 / speed / 60.0);
  return text;
}

uint32_t BlockCount(uint32_t bytes) { return bytes / 1024 + (bytes % 1024 != 0 ? 1 : 0); }

std::string RateText(uint32_t rate) {
  char text[32];
  std::snprintf(text, sizeof text, "%4u cps", rate);
  return text;
}

void ZDrawWindow(ZSession& s) {
  if (!s.display) return;
  const bool upload = s.window == WindowKind::kUpload;
  ui::ScreenResetWindow();
  ui::ScreenTitledBox(8, 5, 72, 18, kBorderAttr, kTitleAttr, kBodyAttr, 3,
                      upload ? "| ZModem Upload " : "| ZModem Download ");
  for (int row : {9, 12, 14, 16}) ui::ScreenHorizLine(8, 72, row, kBorderAttr, 3);
  ui::ScreenSetWindow(9, 6, 71, 17);
  ui::ScreenWriteAt(2, 3, kLabelAttr, "Name          :                Block Check  :");
  ui::ScreenWriteAt(2, 5, kLabelAttr, "Total Bytes   :                Total Blocks :");
  ui::ScreenWriteAt(2, 6, kLabelAttr,
                    upload ? "Bytes Sent    :                Current Block:"
                           : "Received Bytes:                Current Block:");
  ui::ScreenWriteAt(2, 8, kLabelAttr, "Transfer time :                Elapsed time :");
  ui::ScreenWriteAt(2, 10, kLabelAttr, "Error count   :                Last frame   :");
}

void ZShowStatus(ZSession& s, std::string_view text) { Field(s, 2, 12, text, kStatusWidth); }
void ZShowFrame(ZSession& s, int code) { Field(s, 48, 10, FrameName(code), kFrameWidth); }
void ZShowErrors(ZSession& s) { Number(s, 18, 10, s.errors); }
void ZShowBlockCheck(ZSession& s, bool crc32) { Field(s, 48, 3, crc32 ? "CRC32" : "CRC16", 5); }
void ZShowName(ZSession& s, std::string_view name) { Field(s, 18, 3, name.substr(0, 14), 14); }

void ZShowSize(ZSession& s, uint32_t size) {
  Number(s, 18, 5, size);
  Number(s, 48, 5, BlockCount(size));
}

void ZShowEstimate(ZSession& s, uint32_t size) { Field(s, 18, 8, MinutesText(size, s.speed), kNumberWidth); }

void ZShowProgress(ZSession& s, uint32_t position) {
  Number(s, 18, 6, position);
  Number(s, 48, 6, BlockCount(position));
  Field(s, 48, 8, MinutesText(position, s.speed), kNumberWidth);
}

}  // namespace tolvan::zmodem
