// Window system keys into BIOS keys: each case is the events SDL delivers
// for one key press (the key, then the text it types, if any) and the
// (scan:char) pairs the program must get.
#include "host/window_keys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace host {
namespace {

// Writes each pair as K, two hex digits of scan code, a colon and two of character, joined by
// single spaces: scan 0x1E with character 0x61 gives "K1E:61". An empty list gives an empty
// string, so an expected "" means that no key may come out.
std::string Show(const std::vector<DecodedInput>& inputs) {
  std::string s;
  char buf[16];
  for (const DecodedInput& in : inputs) {
    std::snprintf(buf, sizeof buf, "K%02X:%02X", in.scan, in.ch);
    // The space goes in front of every pair but the first, so the string has no trailing blank and
    // can be compared exactly.
    if (!s.empty()) s += ' ';
    s += buf;
  }
  return s;
}

// The scancode names the physical key and sym what the layout puts on it. They are separate
// arguments because some cases need them to disagree, such as the French 2 key with sym 0xE9. The
// modifiers travel inside the event, so a case needs no earlier press of Shift, Ctrl or Alt.
// Passing down as false builds a release.
SDL_Event Key(SDL_Scancode code, SDL_Keycode sym, uint16_t mod, bool down = true) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = code;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  return e;
}

// SDL reports typed text as an event of its own, in UTF-8, apart from the key press, so the cases
// list it after its Key.
SDL_Event Text(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  // strncpy fills the unused part of the field with zeros, so the short texts used here end in a
  // terminator.
  std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
  return e;
}

// One row of the table: the events in the order they are fed, and the text Show must give for all
// the keys together. The name only labels a failure.
struct Case {
  const char* name;
  std::vector<SDL_Event> events;
  const char* keys;
};

// Runs the events through a new keyboard, so that no held key or half-typed Alt number reaches the
// next case. The keys of all events collect in one list.
std::string Feed(const std::vector<SDL_Event>& events, WindowKeyAction* last_action = nullptr) {
  WindowKeyboard keyboard;
  std::vector<DecodedInput> out;
  for (const SDL_Event& e : events) {
    const WindowKeyAction a = keyboard.Feed(e, out);
    // Overwritten at each event, so the caller sees the action of the last one. With no events it
    // keeps the value it came with.
    if (last_action) *last_action = a;
  }
  // Must come after the last event: a right Alt press can only be told from AltGr by the text that
  // follows, and in some cases none does. Keys given out here count like the others.
  keyboard.Flush(out);
  return Show(out);
}

// Text after a press must not add a second key: Ctrl-A followed by "a" is still the one pair
// 1E:01. Right Alt is decided by the text: none, or the key's own letter, means Alt, while another
// character is typed as itself. AltGr-Q giving "@" therefore expects 03:40, the scan code of the 2
// key and not that of Q.
TEST(WindowKeys, EveryKeyAndCombination) {
  // The Alt number is collected over several keypad presses and comes out when Alt is released: 1,
  // 3, 0 make 130, which is 0x82, with scan code 00. Text without a key press also has scan code
  // 00 and its code page 437 character, and a character that has none there yields nothing.
  const Case cases[] = {
      {"a", {Key(SDL_SCANCODE_A, 'a', 0), Text("a")}, "K1E:61"},
      {"Shift-A", {Key(SDL_SCANCODE_A, 'a', KMOD_LSHIFT), Text("A")}, "K1E:41"},
      {"Ctrl-A", {Key(SDL_SCANCODE_A, 'a', KMOD_LCTRL)}, "K1E:01"},
      {"Ctrl-A whose text comes too", {Key(SDL_SCANCODE_A, 'a', KMOD_RCTRL), Text("a")}, "K1E:01"},
      {"Ctrl-2", {Key(SDL_SCANCODE_2, '2', KMOD_LCTRL)}, "K03:00"},
      {"Ctrl-6", {Key(SDL_SCANCODE_6, '6', KMOD_LCTRL)}, "K07:1E"},
      {"Alt-X", {Key(SDL_SCANCODE_X, 'x', KMOD_LALT), Text("x")}, "K2D:00"},
      {"Alt-Shift-D", {Key(SDL_SCANCODE_D, 'd', KMOD_LALT | KMOD_LSHIFT), Text("D")}, "K20:00"},
      {"Alt-1", {Key(SDL_SCANCODE_1, '1', KMOD_LALT)}, "K78:00"},
      {"Alt-0", {Key(SDL_SCANCODE_0, '0', KMOD_LALT)}, "K81:00"},
      {"Alt-minus", {Key(SDL_SCANCODE_MINUS, '-', KMOD_LALT)}, "K82:00"},
      {"Alt-equals", {Key(SDL_SCANCODE_EQUALS, '=', KMOD_LALT)}, "K83:00"},
      {"right Alt typing its own letter is Alt", {Key(SDL_SCANCODE_X, 'x', KMOD_RALT), Text("x")}, "K2D:00"},
      {"right Alt typing nothing is Alt", {Key(SDL_SCANCODE_D, 'd', KMOD_RALT)}, "K20:00"},
      {"AltGr-Q types @ (German)", {Key(SDL_SCANCODE_Q, 'q', KMOD_RALT), Text("@")}, "K03:40"},
      {"Alt with a non-ASCII key takes its place (French 2/é)", {Key(SDL_SCANCODE_2, 0xE9, KMOD_LALT)}, "K79:00"},
      {"Ctrl-PgUp", {Key(SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, KMOD_LCTRL)}, "K84:00"},
      {"Ctrl-PgDn", {Key(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, KMOD_LCTRL)}, "K76:00"},
      {"PgDn", {Key(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, 0)}, "K51:00"},
      {"F1", {Key(SDL_SCANCODE_F1, SDLK_F1, 0)}, "K3B:00"},
      {"Shift-F1", {Key(SDL_SCANCODE_F1, SDLK_F1, KMOD_LSHIFT)}, "K54:00"},
      {"Ctrl-F1", {Key(SDL_SCANCODE_F1, SDLK_F1, KMOD_LCTRL)}, "K5E:00"},
      {"Alt-F1", {Key(SDL_SCANCODE_F1, SDLK_F1, KMOD_LALT)}, "K68:00"},
      {"F10", {Key(SDL_SCANCODE_F10, SDLK_F10, 0)}, "K44:00"},
      {"F11", {Key(SDL_SCANCODE_F11, SDLK_F11, 0)}, "K85:00"},
      {"Shift-F12", {Key(SDL_SCANCODE_F12, SDLK_F12, KMOD_RSHIFT)}, "K88:00"},
      {"Alt-F12", {Key(SDL_SCANCODE_F12, SDLK_F12, KMOD_LALT)}, "K8C:00"},
      {"Insert", {Key(SDL_SCANCODE_INSERT, SDLK_INSERT, 0)}, "K52:00"},
      {"Delete", {Key(SDL_SCANCODE_DELETE, SDLK_DELETE, 0)}, "K53:00"},
      {"Ctrl-Delete", {Key(SDL_SCANCODE_DELETE, SDLK_DELETE, KMOD_LCTRL)}, "K93:00"},
      {"Home", {Key(SDL_SCANCODE_HOME, SDLK_HOME, 0)}, "K47:00"},
      {"End", {Key(SDL_SCANCODE_END, SDLK_END, 0)}, "K4F:00"},
      {"Alt-Up", {Key(SDL_SCANCODE_UP, SDLK_UP, KMOD_LALT)}, "K98:00"},
      {"Ctrl-Left", {Key(SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LCTRL)}, "K73:00"},
      {"Tab", {Key(SDL_SCANCODE_TAB, SDLK_TAB, 0)}, "K0F:09"},
      {"Shift-Tab", {Key(SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT)}, "K0F:00"},
      {"Ctrl-Tab", {Key(SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LCTRL)}, "K94:00"},
      {"Esc", {Key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0)}, "K01:1B"},
      {"Alt-Esc", {Key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_LALT)}, "K01:00"},
      {"Enter", {Key(SDL_SCANCODE_RETURN, SDLK_RETURN, 0)}, "K1C:0D"},
      {"Ctrl-Enter", {Key(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LCTRL)}, "K1C:0A"},
      {"Backspace", {Key(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0)}, "K0E:08"},
      {"Ctrl-Backspace", {Key(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_LCTRL)}, "K0E:7F"},
      {"Space and its text", {Key(SDL_SCANCODE_SPACE, ' ', 0), Text(" ")}, "K39:20"},
      {"Ctrl-Space", {Key(SDL_SCANCODE_SPACE, ' ', KMOD_LCTRL)}, "K39:20"},
      {"keypad 1 with Num Lock", {Key(SDL_SCANCODE_KP_1, SDLK_KP_1, KMOD_NUM), Text("1")}, "K4F:31"},
      {"keypad 1 without", {Key(SDL_SCANCODE_KP_1, SDLK_KP_1, 0)}, "K4F:00"},
      {"Shift-keypad 8 with Num Lock", {Key(SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM | KMOD_LSHIFT)}, "K48:00"},
      {"Ctrl-keypad 7", {Key(SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_LCTRL)}, "K77:00"},
      {"keypad 5 without Num Lock", {Key(SDL_SCANCODE_KP_5, SDLK_KP_5, 0)}, "K4C:00"},
      {"keypad Enter", {Key(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0)}, "K1C:0D"},
      {"keypad /", {Key(SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, KMOD_NUM), Text("/")}, "K35:2F"},
      {"keypad *", {Key(SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY, 0), Text("*")}, "K37:2A"},
      {"Alt-keypad minus", {Key(SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, KMOD_LALT)}, "K4A:00"},
      {"Ctrl-keypad plus", {Key(SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, KMOD_LCTRL)}, "K90:00"},
      {"Alt with keypad 1 3 0 types character 130",
       {Key(SDL_SCANCODE_KP_1, SDLK_KP_1, KMOD_LALT | KMOD_NUM), Key(SDL_SCANCODE_KP_3, SDLK_KP_3, KMOD_LALT),
        Key(SDL_SCANCODE_KP_0, SDLK_KP_0, KMOD_LALT), Key(SDL_SCANCODE_LALT, SDLK_LALT, 0, false)},
       "K00:82"},
      {"text from another layout", {Text("é"), Text("ü"), Text("Ω")}, "K00:82 K00:81 K00:EA"},
      {"text with no code page 437 form", {Text("€")}, ""},
      {"modifier keys alone", {Key(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT), Key(SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, 0)}, ""},
  };
  // EXPECT_EQ carries on after a mismatch, so one run names every row that fails.
  for (const Case& c : cases) EXPECT_EQ(Feed(c.events), c.keys) << c.name;
}

// Shortcuts of the window itself must produce an action and no key, or the program would also see
// the Enter or Insert.
TEST(WindowKeys, KeysTheWindowKeeps) {
  WindowKeyAction action = WindowKeyAction::kNone;
  EXPECT_EQ(Feed({Key(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT)}, &action), "");
  EXPECT_EQ(action, WindowKeyAction::kToggleFullScreen);
  EXPECT_EQ(Feed({Key(SDL_SCANCODE_INSERT, SDLK_INSERT, KMOD_LSHIFT)}, &action), "");
  EXPECT_EQ(action, WindowKeyAction::kPaste);
  // Insert with Ctrl instead of Shift belongs to the program. The action still holds kPaste from
  // the call before, so the check for kNone below shows that Feed really reported no action.
  EXPECT_EQ(Feed({Key(SDL_SCANCODE_INSERT, SDLK_INSERT, KMOD_LCTRL)}, &action), "K92:00");
  EXPECT_EQ(action, WindowKeyAction::kNone);
}

// Pasting goes straight to keys, without a WindowKeyboard or a Flush.
TEST(WindowKeys, PastedTextIsTyped) {
  std::vector<DecodedInput> out;
  // CR LF, a lone LF and a lone CR each become one Enter, so the three line ends give three 1C:0D
  // pairs. Tab is kept as 0F:09 and ß becomes 00:E1, while the euro sign and the control byte 01
  // are dropped, leaving ten pairs.
  PasteAsKeys("ab\r\nc\nd\re\tß€\x01", out);
  EXPECT_EQ(Show(out), "K1E:61 K30:62 K1C:0D K2E:63 K1C:0D K20:64 K1C:0D K12:65 K0F:09 K00:E1");
}

}  // namespace
}  // namespace host
