// Keyboard and mouse-click input as one stream of key codes, with the idle
// and key-pressed hooks. Waiting always happens at the platform's idle point.
#include "ui/keys.h"

#include <cctype>
#include <utility>

#include "platform/cpu.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "ui/toolkit_state.h"

namespace ui {
namespace {

using internal::State;

// A second left press on the same cell within this time is a double click.
constexpr uint64_t kDoubleClickMicros = 500000;

// The low byte is the character and the high byte the scan code. A zero character marks an
// extended key, and so does 0xE0 when a scan code comes with it: 0x4800 and 0x48E0 both give 256 +
// 0x48 = 328, which is kUp. 0xE0 with scan code 0 stays the plain character 224.
int TranslateKeyWord(uint16_t word) {
  const uint8_t ch = static_cast<uint8_t>(word);
  const uint8_t scan = static_cast<uint8_t>(word >> 8);
  if (ch == 0 || (ch == 0xE0 && scan != 0)) return 256 + scan;
  return ch;
}

// A newly pressed button since the last look, as a click code.
int PollMouse(bool consume) {
  internal::ToolkitState& s = State();
  if (!s.mouse_input || !s.mouse_installed) return 0;
  uint8_t buttons;
  uint16_t px, py;
  pc::mouse::GetStatus(buttons, px, py);
  const uint8_t pressed = buttons & ~s.buttons_seen;
  // A look that does not consume leaves buttons_seen alone, so the press is still new to the next
  // reading poll. The 1 only means "something is there"; it is not a click code.
  if (!consume) return pressed ? 1 : 0;
  // Stored even when nothing is newly pressed: a release has to be recorded before the next press
  // of that button can count as new.
  s.buttons_seen = buttons;
  if (!pressed) return 0;
  // Pixels to 1-based cells of 8 by 8: pixel 0 to 7 is cell 1, pixel 8 is cell 2.
  const int x = px / 8 + 1, y = py / 8 + 1;
  s.last_x = x;
  s.last_y = y;
  if (pressed & pc::mouse::kLeft) {
    const uint64_t now = pc::MonotonicMicros();
    // A stored time of 0 means there is no first press to pair with, so the next left press is a
    // single click.
    const bool twice = s.last_left_press_us != 0 && now - s.last_left_press_us <= kDoubleClickMicros &&
                       x == s.last_left_x && y == s.last_left_y;
    s.last_left_x = x;
    s.last_left_y = y;
    // A double click is not the first half of another one.
    s.last_left_press_us = twice ? 0 : now;
    return twice ? key::kMouseDouble : key::kMouseLeft;
  }
  if (pressed & pc::mouse::kRight) return key::kMouseRight;
  return key::kMouseMiddle;
}

// Stuffed codes come before the keyboard, and the keyboard before the mouse. 0 means no input, so
// a stuffed 0 is taken off the queue without being delivered.
int PollOnce() {
  internal::ToolkitState& s = State();
  if (!s.stuffed.empty()) {
    int code = s.stuffed.front();
    s.stuffed.pop_front();
    return code;
  }
  if (pc::keyboard::KeyWaiting()) {
    s.last_x = s.last_y = 0;
    return TranslateKeyWord(pc::keyboard::ReadKeyWord());
  }
  return PollMouse(true);
}

// The code is stored before the hook runs, so the hook can ask KeyLastKey for it. If the hook
// reads input itself, that nested Deliver changes last_key but skips the hook, which prevents
// endless recursion.
int Deliver(int code) {
  internal::ToolkitState& s = State();
  s.last_key = code;
  if (s.pressed_hook && !s.in_pressed_hook) {
    s.in_pressed_hook = true;
    KeyPressedHook hook = s.pressed_hook;  // the hook may replace itself
    hook(code);
    s.in_pressed_hook = false;
  }
  return code;
}

void RunIdleHook() {
  internal::ToolkitState& s = State();
  if (s.idle_hook) {
    // Runs a copy, so the hook may install another idle hook without destroying the function being
    // executed.
    IdleHook hook = s.idle_hook;
    hook();
  }
}

}  // namespace

namespace key {

int Alt(char letter) {
  // The position in this table plus 0x10 is the scan code; the zeros fill the gaps between the
  // letter rows. T is at index 4, giving 256 + 0x14 = 276, and A at index 14, giving 286.
  static constexpr char kRows[] = "QWERTYUIOP\0\0\0\0ASDFGHJKL\0\0\0\0\0ZXCVBNM";
  const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  if (c >= '1' && c <= '9') return Extended(static_cast<uint8_t>(0x78 + (c - '1')));
  if (c == '0') return Extended(0x81);
  for (size_t i = 0; i < sizeof kRows - 1; ++i)
    if (kRows[i] == c && c != '\0') return Extended(static_cast<uint8_t>(0x10 + i));
  return 0;
}

// Inverts Alt by trying each letter and digit. Alt gives none of these 0, so code 0 finds no
// match.
char AltLetter(int code) {
  for (char c = 'A'; c <= 'Z'; ++c)
    if (Alt(c) == code) return c;
  for (char c = '0'; c <= '9'; ++c)
    if (Alt(c) == code) return c;
  return 0;
}

}  // namespace key

int KeyGetInput() {
  internal::EnsureStarted();
  for (;;) {
    // Polled on both sides of the idle hook: a code the hook stuffs, or input that arrives while
    // it runs, is returned without sleeping first.
    if (int code = PollOnce()) return Deliver(code);
    RunIdleHook();
    if (int code = PollOnce()) return Deliver(code);
    pc::Idle();
  }
}

int KeyWaitInput(uint32_t milliseconds) {
  internal::EnsureStarted();
  // Widened to 64 bits before multiplying, as the microseconds of a long wait exceed 32 bits.
  const uint64_t deadline = pc::MonotonicMicros() + uint64_t{milliseconds} * 1000;
  for (;;) {
    if (int code = PollOnce()) return Deliver(code);
    RunIdleHook();
    const uint64_t now = pc::MonotonicMicros();
    if (now >= deadline) {
      // One last look after the deadline, for input that came in during the idle hook. With 0
      // milliseconds the call therefore polls, runs the hook once and polls again.
      if (int code = PollOnce()) return Deliver(code);
      return 0;
    }
    pc::HaltFor(static_cast<uint32_t>(deadline - now));
  }
}

bool KeyPressed() {
  internal::EnsureStarted();
  return !State().stuffed.empty() || pc::keyboard::KeyWaiting() || PollMouse(false);
}

int KeyLastKey() { return State().last_key; }
int KeyLastX() { return State().last_x; }
int KeyLastY() { return State().last_y; }

void KeyStuff(int code) { State().stuffed.push_back(code); }

void KeySetIdleHook(IdleHook hook) { State().idle_hook = std::move(hook); }
void KeySetPressedHook(KeyPressedHook hook) { State().pressed_hook = std::move(hook); }
void KeyClearPressedHook() { State().pressed_hook = nullptr; }
void KeySetMouseInput(bool on) { State().mouse_input = on; }

KeyState KeySaveState() {
  // The hooks are copied, so the saved state stays valid when the current ones are replaced.
  // Stuffed codes and the last input are not part of it.
  const internal::ToolkitState& s = State();
  return {s.idle_hook, s.pressed_hook, s.mouse_input};
}

void KeyRestoreState(const KeyState& state) {
  internal::ToolkitState& s = State();
  s.idle_hook = state.idle;
  s.pressed_hook = state.pressed;
  s.mouse_input = state.mouse_input;
}

}  // namespace ui
