// Selecting text on a screen row with the right button and sending it.
#include "session/clicker.h"

#include <string>
#include <vector>

#include "platform/cpu.h"
#include "serial/com_driver.h"
#include "session/commands.h"
#include "session/terminal_state.h"
#include "ui/mouse.h"
#include "ui/saved_screen.h"
#include "ui/screen.h"

namespace tolvan {
namespace {

// Tracks a right-button drag along one row, highlights the cells it covers, then restores the
// screen and sends the text to the serial line. It holds control until the button is released,
// idling between mouse reads. The row's original cells are copied first, so a shrinking selection
// can be repainted from them.
constexpr uint8_t kSelectedAttr = 0x6F;

}  // namespace

void Clicker(int start_x, int start_y) {
  TerminalState& t = Term();
  ui::SavedScreen saved;
  saved.Save();
  struct Cell {
    uint8_t ch, attr;
  };
  std::vector<Cell> row;  // columns start_x .. 80 as they were
  for (int x = start_x; x <= 80; ++x)
    row.push_back({ui::ScreenReadChar(x, start_y), ui::ScreenReadAttr(x, start_y)});
  auto remembered = [&](int x) { return row[static_cast<size_t>(x - start_x)]; };
  int end = start_x;
  ui::ScreenWriteCell(start_x, start_y, kSelectedAttr, remembered(start_x).ch);

  bool left = false, middle = false, right = true;
  int x = start_x, y = start_y;
  for (;;) {
    ui::MouseGetStatus(left, middle, right, x, y);
    if (!right) break;
    if (y == start_y && x > start_x) {
      // Just the difference from the last end is repainted. From column 10, a drag to 15 marks 10
      // to 15; moving back to 12 gives 13 to 15 their own attributes again.
      if (x > end) {
        for (int c = end; c <= x; ++c) ui::ScreenWriteCell(c, y, kSelectedAttr, remembered(c).ch);
        end = x;
      } else if (x < end) {
        for (int c = x + 1; c <= end; ++c)
          ui::ScreenWriteCell(c, y, remembered(c).attr, remembered(c).ch);
        end = x;
      }
    }
    pc::Idle();
  }
  saved.Restore();
  std::string text = ui::ScreenReadText(start_x, x, y);
  if (t.click_mode == 'C') text += '\r';
  serial::ComPutString(text);
  CommandPause(200);
  // The snapshot still holds the press that started the selection; clearing it keeps that press
  // from being acted on again.
  t.left = false;
  t.right = false;
}

}  // namespace tolvan
