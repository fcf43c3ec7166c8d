// The toolkit as a whole: starting it, its result codes, its colour scheme,
// and the memory its windows and saved screens draw on.
//
// The toolkit's state (write window, hooks, mouse bookkeeping, colours,
// memory use) lives in one place and ToolkitStartup sets it back to the
// start, so tests can call it before each case.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ui {

// Result codes of prompt boxes, forms and buttons.
inline constexpr int kResultNext = 1;    // an end key with this result moves to the next field
inline constexpr int kResultOk = 3;      // OK / Yes
inline constexpr int kResultCancel = 4;  // Cancel / No
inline constexpr int kResultHelp = 8;    // Help

// Once, first: video mode and segment, mouse reset, keyboard state, colours,
// memory accounting and write window to their defaults.
void ToolkitStartup();

// ---- Memory for windows and saved screens ----
// Every saved image (a saved screen, what a window, menu or box covers) is
// taken from this budget, as it was taken from the PC's heap. Default: what a
// 640 KB PC leaves a program of this size, 400000 bytes.
void ToolkitSetMemoryLimit(size_t bytes);
size_t ToolkitMemoryInUse();
// Taking and giving back; Take ends the program with the toolkit's report
// "Not enough memory for <what>." on standard output (written once the
// terminal is handed back) and exit code 1.
void ToolkitTakeMemory(size_t bytes, std::string_view what);
void ToolkitGiveMemory(size_t bytes);

// ---- Colours ----
// The scheme every widget starts with; dialogs may set their own.
struct Theme {
  // Windows and boxes: frame, body, title, icons (close control, scroll bars).
  uint8_t window_border = 0x1F, window_body = 0x1F, window_title = 0x1E, window_icons = 0x1A;
  uint8_t message_border = 0x4F, message_body = 0x4F, message_title = 0x4E, message_icons = 0x4A;
  // Menus: item, its hot letter, highlighted item, its hot letter, frame.
  uint8_t menu_normal = 0x70, menu_hot = 0x74, menu_selected = 0x20, menu_selected_hot = 0x2E,
          menu_border = 0x70;
  // Lists: item, highlighted item, tag mark, message row.
  uint8_t list_normal = 0x1F, list_selected = 0x30, list_tag = 0x1E, list_message = 0x1E;
  // Help lines (menus, forms).
  uint8_t help = 0x70;
};
Theme& ToolkitTheme();

}  // namespace ui
