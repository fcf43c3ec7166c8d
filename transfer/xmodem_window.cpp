// Drawing the XModem status window and formatting its values.
#include "transfer/xmodem_window.h"

#include <cstdio>

#include "ui/screen.h"

namespace tolvan {
namespace {

constexpr uint8_t kFrame = 19, kTitle = 31, kLabel = 30, kValue = 31;
// Columns inside the window. Left labels fill 2 to 16 and right labels start at 33, so a left
// value has 18 to 32. A right value has 48 to 63, and 63 is the last column of a window spanning
// screen columns 9 to 71.
constexpr int kLeft = 18, kRight = 48;
// Room for a value: the left column ends before the right column's labels,
// the right one at the window's edge.
constexpr int kLeftWidth = 15, kRightWidth = 16;

struct Place {
  int x, y, width;
};

// The rows must match the label rows written by XmodemDrawWindow; moving a label means moving its
// value here too.
Place PlaceOf(XmodemField f) {
  switch (f) {
    case XmodemField::kName: return {kLeft, 3, kLeftWidth};
    case XmodemField::kBlockCheck: return {kRight, 3, kRightWidth};
    case XmodemField::kTotalBytes: return {kLeft, 5, kLeftWidth};
    case XmodemField::kCps: return {kRight, 5, kRightWidth};
    case XmodemField::kBytes: return {kLeft, 6, kLeftWidth};
    case XmodemField::kBlock: return {kRight, 6, kRightWidth};
    case XmodemField::kElapsed: return {kLeft, 8, kLeftWidth};
    case XmodemField::kBlockErrors: return {kRight, 8, kRightWidth};
    case XmodemField::kErrorCount: return {kLeft, 10, kLeftWidth};
  }
  // Reached by a value outside the enumeration; it falls back to the name's place so that the
  // function still returns a usable position.
  return {kLeft, 3, kLeftWidth};
}

}  // namespace

std::string XmodemTitle(bool download, bool crc, bool one_k) {
  // one_k is tested first, so a 1K transfer gets the 1k title whatever crc says.
  std::string t = one_k ? "| XModem-1k" : crc ? "| Xmodem/CRC" : "| XModem Checksum";
  return t + (download ? " Download " : " Upload ");
}

void XmodemDrawWindow(std::string_view title) {
  // The box and lines use screen coordinates, so an earlier write window has to be lifted before
  // they are drawn.
  ui::ScreenResetWindow();
  ui::ScreenTitledBox(8, 5, 72, 18, kFrame, kTitle, kFrame, 3, title);
  // These are screen rows. Inside the window they are rows 4, 7, 9 and 11, the gaps between the
  // label rows 3, 5 and 6, 8, 10 and the note row 12.
  for (int row : {9, 12, 14, 16}) ui::ScreenHorizLine(8, 72, row, kFrame, 3);
  // From here on positions count from the window's corner, which the labels below, XmodemShow and
  // XmodemNote all rely on.
  ui::ScreenSetWindow(9, 6, 71, 17);
  ui::ScreenWriteAt(2, 3, kLabel, "Name          :                Block Check  :");
  ui::ScreenWriteAt(2, 5, kLabel, "Total Bytes   :                Chars/Second :");
  ui::ScreenWriteAt(2, 6, kLabel, "Bytes Sent    :                Current Block:");
  ui::ScreenWriteAt(2, 8, kLabel, "Elapsed time  :                Block Errors :");
  ui::ScreenWriteAt(2, 10, kLabel, "Error count   : ");
}

std::string XmodemNameText(std::string_view path) {
  // Whatever follows the last backslash, slash or colon is the name: "C:\DL\A.TXT" gives "A.TXT".
  // Without a separator the whole path is the name.
  const size_t cut = path.find_last_of("\\/:");
  std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
  const size_t dot = name.rfind('.');
  // A name without a dot gains one at the end, so "README" shows as "README.".
  if (dot == std::string_view::npos) return std::string(name) + ".";
  return std::string(name.substr(0, dot)) + "." + std::string(name.substr(dot + 1));
}

std::string XmodemElapsedText(double seconds) {
  // Negative times show as zero and fractions are cut: 65.9 becomes 65, shown as "1 min. 5 sec. ".
  const auto e = static_cast<long>(seconds < 0 ? 0 : seconds);
  return std::to_string(e / 60) + " min. " + std::to_string(e % 60) + " sec. ";
}

std::string XmodemCpsText(uint32_t bytes, double seconds) {
  // Nothing to divide by yet: no rate to show.
  const double cps = seconds > 0 ? bytes / seconds : 0.0;
  // Working in whole hundredths cuts the rate instead of rounding it: 1000 bytes in 3 seconds give
  // 33333, shown as "333.33". The two-digit format keeps a leading zero, so 505 shows as "5.05".
  const auto hundredths = static_cast<uint64_t>(cps * 100.0);
  char text[32];
  std::snprintf(text, sizeof text, "%llu.%02llu", static_cast<unsigned long long>(hundredths / 100),
                static_cast<unsigned long long>(hundredths % 100));
  return text;
}

void XmodemShow(XmodemField field, std::string_view text) {
  const Place p = PlaceOf(field);
  ui::ScreenWriteAt(p.x, p.y, kValue, ui::PadText(text, p.width));
}

void XmodemShowNumber(XmodemField field, uint64_t value) { XmodemShow(field, std::to_string(value)); }

// Rate and elapsed time come from the same p.elapsed, so the two figures agree with each other. At
// zero elapsed the rate shows as "0.00".
void XmodemShowProgress(const XmodemProgress& p) {
  XmodemShowNumber(XmodemField::kBlock, p.block);
  XmodemShowNumber(XmodemField::kBytes, p.bytes);
  XmodemShow(XmodemField::kCps, XmodemCpsText(p.bytes, p.elapsed));
  XmodemShow(XmodemField::kElapsed, XmodemElapsedText(p.elapsed));
  XmodemShowNumber(XmodemField::kBlockErrors, p.block_errors);
  XmodemShowNumber(XmodemField::kErrorCount, p.error_count);
}

void XmodemNote(std::string_view text) {
  // The row is blanked first, as a short note would otherwise leave the tail of a longer one.
  // XmodemShowResult uses the same row.
  ui::ScreenFillBox(1, 12, 68, 12, kValue, ' ');
  ui::ScreenWriteAt(2, 12, kValue, text);
}

}  // namespace tolvan
