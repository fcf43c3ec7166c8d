// Toolkit start-up, its process-wide state, the colour scheme and the
// memory budget for saved images.
#include "ui/toolkit.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/bios.h"
#include "platform/machine.h"
#include "ui/mouse.h"
#include "ui/toolkit_state.h"

namespace ui {
namespace internal {

// Built on first use, so it is there even for callers that run during static initialization.
// Resets assign to this one object, so references to it stay valid but see the new values.
ToolkitState& State() {
  static ToolkitState state;
  return state;
}

// Each value is a text mode attribute with the background in the high digit and the foreground in
// the low one: 0x1E is yellow on blue.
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

// Later calls return at once, which keeps colours set since the first. The mouse and system
// information stay at their defaults until ToolkitStartup fills them in.
void EnsureStarted() {
  ToolkitState& s = State();
  if (s.started) return;
  s.started = true;
  s.field_colours = DefaultFieldColours();
  s.video_segment = pc::bios::TextSegment();
}

}  // namespace internal

namespace {

// A machine reset: the state as before ToolkitStartup (started again when
// first used).
void ForgetToolkit() { internal::State() = internal::ToolkitState{}; }
// The variable exists only so that its initializer registers the hook before main runs.
const bool g_hooked = (pc::AtMachineReset(ForgetToolkit), true);

// The memory report is written once the terminal is handed back (the exit
// chain runs first, then exit() runs this), so the user sees it.
std::string g_report;

// write may take only part of the text, so the loop goes on from where it stopped. An interrupted
// call is repeated, and any other failure gives up on the rest.
void WriteReport() {
  size_t off = 0;
  while (off < g_report.size()) {
    const ssize_t n = write(1, g_report.data() + off, g_report.size() - off);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    off += static_cast<size_t>(n);
  }
  g_report.clear();
}

}  // namespace

void ToolkitStartup() {
  internal::ToolkitState& s = internal::State();
  // This has to come first, since it would wipe the mouse and system values set below. It also
  // puts the memory limit back to 400000.
  s = internal::ToolkitState{};
  internal::EnsureStarted();
  s.mouse_installed = MouseReset();
  s.system_info = ReadSystemInfo();
}

void ToolkitSetMemoryLimit(size_t bytes) { internal::State().memory_limit = bytes; }
size_t ToolkitMemoryInUse() { return internal::State().memory_in_use; }

void ToolkitTakeMemory(size_t bytes, std::string_view what) {
  internal::ToolkitState& s = internal::State();
  // Using the budget up exactly is allowed: with a limit of 1000 and 600 in use, 400 more passes
  // and 401 ends the program.
  if (s.memory_in_use + bytes > s.memory_limit) {
    // A static initializer runs once, so WriteReport is registered a single time, and only if
    // memory ever runs short.
    static const bool armed = std::atexit(WriteReport) == 0;
    (void)armed;
    g_report = "Not enough memory for " + std::string(what) + ".\n";
    pc::Terminate(1);
  }
  s.memory_in_use += bytes;
}

void ToolkitGiveMemory(size_t bytes) {
  internal::ToolkitState& s = internal::State();
  // Giving back more than is in use stops at 0, where the unsigned subtraction would wrap to a
  // huge number and make every later request fail.
  s.memory_in_use = bytes > s.memory_in_use ? 0 : s.memory_in_use - bytes;
}

Theme& ToolkitTheme() {
  internal::EnsureStarted();
  return internal::State().theme;
}

// Starting first matters for writers too: colours stored before the start would be overwritten by
// the defaults when EnsureStarted ran later.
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
