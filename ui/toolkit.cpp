// Toolkit start-up, its process-wide state, the colour scheme and the
// memory budget for saved images.
#include "ui/toolkit.h"

#include <string>

#include "platform/bios.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "ui/mouse.h"
#include "ui/toolkit_state.h"

namespace ui {
namespace internal {

ToolkitState& State() {
  static ToolkitState state;
  return state;
}

FieldColours DefaultFieldColours() {
  FieldColours c;
  c.label = 0x17;
  c.label_hot = 0x1E;
  c.label_focused = 0x1F;
  c.label_focused_hot = 0x1E;
  c.text = 0x30;
  c.text_focused = 0x3F;
  c.text_disabled = 0x17;
  c.text_selected = 0x1F;
  c.button = 0x70;
  c.button_hot = 0x74;
  c.button_focused = 0x2F;
  c.button_focused_hot = 0x2E;
  c.help = 0x70;
  return c;
}

void EnsureStarted() {
  ToolkitState& s = State();
  if (s.started) return;
  s.started = true;
  s.field_colours = DefaultFieldColours();
  s.video_segment = pc::bios::TextSegment();
}

}  // namespace internal

void ToolkitStartup() {
  internal::ToolkitState& s = internal::State();
  s = internal::ToolkitState{};
  internal::EnsureStarted();
  s.mouse_installed = MouseReset();
  s.system_info = ReadSystemInfo();
}

void ToolkitSetMemoryLimit(size_t bytes) { internal::State().memory_limit = bytes; }
size_t ToolkitMemoryInUse() { return internal::State().memory_in_use; }

void ToolkitTakeMemory(size_t bytes, std::string_view what) {
  internal::ToolkitState& s = internal::State();
  if (s.memory_in_use + bytes > s.memory_limit) {
    pc::rt::AssignOutput(pc::rt::Output::kDos);
    pc::rt::WriteLn("Not enough memory for " + std::string(what) + ".");
    pc::Terminate(1);
  }
  s.memory_in_use += bytes;
}

void ToolkitGiveMemory(size_t bytes) {
  internal::ToolkitState& s = internal::State();
  s.memory_in_use = bytes > s.memory_in_use ? 0 : s.memory_in_use - bytes;
}

Theme& ToolkitTheme() {
  internal::EnsureStarted();
  return internal::State().theme;
}

FieldColours& FormFieldColours() {
  internal::EnsureStarted();
  return internal::State().field_colours;
}

void FormSetFieldColours(uint8_t label, uint8_t label_hot, uint8_t label_focused,
                         uint8_t label_focused_hot, uint8_t text, uint8_t text_focused,
                         uint8_t text_disabled, uint8_t text_selected, uint8_t button,
                         uint8_t button_hot, uint8_t button_focused, uint8_t button_focused_hot,
                         uint8_t help) {
  FormFieldColours() = {label,  label_hot,   label_focused, label_focused_hot,
                        text,   text_focused, text_disabled, text_selected,
                        button, button_hot,  button_focused, button_focused_hot,
                        help};
}

}  // namespace ui
