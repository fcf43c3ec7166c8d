// The XModem status window: the frame, the labels, the values and their
// formats. Positions are inside the window (column 1, row 1 is screen
// column 9, row 6), which is the write window while the transfer runs.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace tolvan {

// "| XModem-1k Upload " ... "| XModem Checksum Download ".
std::string XmodemTitle(bool download, bool crc, bool one_k);
// Draws the frame and labels and makes the inside the write window.
void XmodemDrawWindow(std::string_view title);

// Value formats.
std::string XmodemNameText(std::string_view path);   // base name "." extension
std::string XmodemElapsedText(double seconds);       // "1 min. 5 sec. "
std::string XmodemCpsText(uint32_t bytes, double seconds);  // "1234.56"

// A value at its place, blanking what a longer earlier value left.
enum class XmodemField { kName, kBlockCheck, kTotalBytes, kCps, kBytes, kBlock, kElapsed, kBlockErrors, kErrorCount };
void XmodemShow(XmodemField field, std::string_view text);
void XmodemShowNumber(XmodemField field, uint64_t value);

// The counters shown after each block.
struct XmodemProgress {
  uint32_t block = 0;       // "Current Block"
  uint32_t bytes = 0;       // "Bytes Sent"
  double elapsed = 0;       // seconds
  uint16_t block_errors = 0;
  uint8_t error_count = 0;
};
void XmodemShowProgress(const XmodemProgress& p);

// Row 12: notes and the result line.
void XmodemNote(std::string_view text);

}  // namespace tolvan
