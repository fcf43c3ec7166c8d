// The toolkit's process-wide state in one place (internal to ui/).
// ToolkitStartup puts all of it back to the start.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>

#include "ui/form.h"
#include "ui/keys.h"
#include "ui/screen.h"
#include "ui/system.h"
#include "ui/toolkit.h"

namespace ui::internal {

struct ToolkitState {
  bool started = false;
  uint16_t video_segment = 0xB800;
  ScreenArea window;  // the write window

  size_t memory_limit = 400000;
  size_t memory_in_use = 0;

  Theme theme;
  FieldColours field_colours{};

  // Keyboard
  std::deque<int> stuffed;
  IdleHook idle_hook;
  KeyPressedHook pressed_hook;
  bool in_pressed_hook = false;
  bool mouse_input = true;
  int last_key = 0, last_x = 0, last_y = 0;

  // Mouse bookkeeping: buttons seen at the last look (so a held button is
  // one click), and the last left press for double clicks.
  bool mouse_installed = false;
  uint8_t buttons_seen = 0;
  uint64_t last_left_press_us = 0;
  int last_left_x = -1, last_left_y = -1;

  SystemInfo system_info;
};

ToolkitState& State();
// Sets the state to its start without touching the machine (for lazy use
// before ToolkitStartup).
void EnsureStarted();
FieldColours DefaultFieldColours();

}  // namespace ui::internal
