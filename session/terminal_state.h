// The terminal's process-wide state: the line settings of the run, the
// current speed, the click bar and system menu state and the loop's flags.
#pragma once
#include <cstdint>
#include <string>

#include "config/setup_record.h"

namespace tolvan {

struct TerminalState {
  LineSettings line;            // set at start-up, reused by the hang-up
  uint32_t current_speed = 0;   // shown on the click bar, given to transfers
  // Click bar.
  int face = 1;                 // 1..4
  char click_mode = 'N';        // 'C', 'Y' or 'N'
  std::string echo_label = "  ";
  std::string terminal_label;
  std::string click_label = std::string(9, ' ');
  // System menu.
  bool exit_requested = false;
  int last_menu_id = 0;
  // The loop ends (EXIT or Alt-X confirmed, or Exit from the menu).
  bool end_loop = false;
  // The result of the last ZModem transfer (automatic download or menu).
  bool zmodem_ok = false;
  // Mouse snapshot of the current pass.
  bool left = false, middle = false, right = false;
  int mouse_x = 0, mouse_y = 0;
};

TerminalState& Term();  // back to its start on a machine reset

}  // namespace tolvan
