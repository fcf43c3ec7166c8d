// The ZModem status window.
#include "transfer/zmodem_window.h"

#include <algorithm>
#include <string>

#include "ui/screen.h"

namespace tolvan::zmodem {
namespace {

// Shows a transfer's reports as text at fixed cells of a framed box. Each report formats its value
// and passes it to Field, which compares it with the text remembered for that cell and writes only
// changes. Draw paints the frame and labels, sets the write window the fields are placed in and
// forgets the remembered texts, so it has to run before the reports. When shown_ is false, only
// FileSize writes anything.
constexpr uint8_t kBorderAttr = 19, kTitleAttr = 31, kBodyAttr = 19, kLabelAttr = 30, kFieldAttr = 31;
constexpr uint8_t kApproximateAttr = 207;
constexpr int kNumberWidth = 10;  // a 32-bit number
constexpr int kFrameWidth = 11;   // the longest name, "End of File"
constexpr int kStatusWidth = 38;

}  // namespace

void StatusWindow::Field(int x, int y, std::string_view text, int width) {
  if (!shown_) return;
  auto field = std::find_if(fields_.begin(), fields_.end(), [&](const Shown& f) { return f.x == x && f.y == y; });
  // A cell not yet used since Draw is written even when its text is empty, because the comparison
  // below applies only to cells found.
  if (field == fields_.end()) field = fields_.insert(fields_.end(), {x, y, {}});
  else if (field->text == text) return;  // the field shows it already
  field->text = text;
  ui::ScreenWriteAt(x, y, kFieldAttr, ui::PadText(text, width));
}

void StatusWindow::Number(int x, int y, uint32_t value) { Field(x, y, std::to_string(value), kNumberWidth); }

void StatusWindow::Draw() {
  if (!shown_) return;
  // The box covers the old values, so they must be forgotten; otherwise an unchanged value would
  // stay blank after a redraw.
  fields_.clear();
  const bool upload = kind_ == WindowKind::kUpload;
  ui::ScreenResetWindow();
  ui::ScreenTitledBox(8, 5, 72, 18, kBorderAttr, kTitleAttr, kBodyAttr, 3,
                      upload ? "| ZModem Upload " : "| ZModem Download ");
  // These are screen rows, while the labels count from the window set next: screen row 9 is window
  // row 4, between the name on 3 and the totals on 5.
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

void StatusWindow::Message(std::string_view text) { Field(2, 12, text, kStatusWidth); }
void StatusWindow::Frame(int code) { Field(48, 10, FrameName(code), kFrameWidth); }
void StatusWindow::Errors(uint32_t count) { Number(18, 10, count); }
void StatusWindow::BlockCheck(bool crc32) { Field(48, 3, crc32 ? "CRC32" : "CRC16", 5); }
// Fourteen cells from column 18 end at column 31, clear of the second column of labels.
void StatusWindow::FileName(std::string_view name) { Field(18, 3, name.substr(0, 14), 14); }

void StatusWindow::FileSize(uint32_t size) {
  if (!shown_) {
    // A size of 0 gives no estimate, so the line is left out.
    if (size != 0) ui::ScreenWriteCentered(15, kApproximateAttr, "  Approximate time: " + MinutesText(size, speed_) + "  ");
    return;
  }
  Number(18, 5, size);
  Number(48, 5, BlockCount(size));
  Field(18, 8, MinutesText(size, speed_), kNumberWidth);
}

void StatusWindow::Progress(uint32_t position) {
  Number(18, 6, position);
  // A full block still counts as the current one: position 1024 shows 1 and 1025 shows 2.
  Number(48, 6, BlockCount(position));
  // The time comes from the position and the line speed; no clock is read.
  Field(48, 8, MinutesText(position, speed_), kNumberWidth);
}

}  // namespace tolvan::zmodem
