// Window system keys into BIOS keys.
#include "host/window_keys.h"

#include "host/cp437.h"
#include "platform/utf8.h"
#include "host/scan_codes.h"

namespace host {
namespace {

// Turns SDL key and text events into scan code and character pairs. Feed is the entry: KeyDown
// either emits a press at once and leaves swallow_text_ set, so that the text following it is
// dropped, or leaves the key to that text, which Text encodes. A right Alt press waits in
// pending_alt_ until its text, another event or Flush settles it. Events must therefore come in
// order, with a Flush after each batch.
void Emit(uint8_t scan, uint8_t ch, std::vector<DecodedInput>& out) {
  DecodedInput in;
  in.scan = scan;
  in.ch = ch;
  out.push_back(in);
}

// The character a key types on the US layout, by its position: Ctrl and
// Alt combinations of keys whose own character is not ASCII (a German ß,
// a French é) take the key of the same place.
char32_t UsCharacterAt(SDL_Scancode code) {
  // SDL numbers the letters and 1 to 9 consecutively, so the distance from the first gives the
  // character: C is A + 2, hence 'c'. 0 follows 9 there and needs its own case.
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) return U'a' + (code - SDL_SCANCODE_A);
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) return U'1' + (code - SDL_SCANCODE_1);
  switch (code) {
    case SDL_SCANCODE_0: return U'0';
    case SDL_SCANCODE_MINUS: return U'-';
    case SDL_SCANCODE_EQUALS: return U'=';
    case SDL_SCANCODE_LEFTBRACKET: return U'[';
    case SDL_SCANCODE_RIGHTBRACKET: return U']';
    case SDL_SCANCODE_BACKSLASH: case SDL_SCANCODE_NONUSHASH: case SDL_SCANCODE_NONUSBACKSLASH: return U'\\';
    case SDL_SCANCODE_SEMICOLON: return U';';
    case SDL_SCANCODE_APOSTROPHE: return U'\'';
    case SDL_SCANCODE_GRAVE: return U'`';
    case SDL_SCANCODE_COMMA: return U',';
    case SDL_SCANCODE_PERIOD: return U'.';
    case SDL_SCANCODE_SLASH: return U'/';
    default: return 0;
  }
}

// Leaves key unset when it returns false, so it may be read only after true.
bool Named(SDL_Scancode code, NamedKey& key) {
  if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12) {
    // Needs kF1 to kF12 to be consecutive in NamedKey: F3 becomes kF1 + 2.
    key = static_cast<NamedKey>(static_cast<int>(NamedKey::kF1) + (code - SDL_SCANCODE_F1));
    return true;
  }
  switch (code) {
    case SDL_SCANCODE_HOME: key = NamedKey::kHome; return true;
    case SDL_SCANCODE_UP: key = NamedKey::kUp; return true;
    case SDL_SCANCODE_PAGEUP: key = NamedKey::kPgUp; return true;
    case SDL_SCANCODE_LEFT: key = NamedKey::kLeft; return true;
    case SDL_SCANCODE_RIGHT: key = NamedKey::kRight; return true;
    case SDL_SCANCODE_END: key = NamedKey::kEnd; return true;
    case SDL_SCANCODE_DOWN: key = NamedKey::kDown; return true;
    case SDL_SCANCODE_PAGEDOWN: key = NamedKey::kPgDn; return true;
    case SDL_SCANCODE_INSERT: key = NamedKey::kIns; return true;
    case SDL_SCANCODE_DELETE: key = NamedKey::kDel; return true;
    case SDL_SCANCODE_TAB: key = NamedKey::kTab; return true;
    default: return false;
  }
}

// The keypad: digit keys with their character scan code, the cursor key
// each is without Num Lock, and the grey operator keys.
struct KeypadDigit {
  SDL_Scancode code;
  uint8_t scan;
  char ch;
  NamedKey cursor;
};
constexpr KeypadDigit kKeypadDigits[] = {
    {SDL_SCANCODE_KP_0, 0x52, '0', NamedKey::kIns},    {SDL_SCANCODE_KP_1, 0x4F, '1', NamedKey::kEnd},
    {SDL_SCANCODE_KP_2, 0x50, '2', NamedKey::kDown},   {SDL_SCANCODE_KP_3, 0x51, '3', NamedKey::kPgDn},
    {SDL_SCANCODE_KP_4, 0x4B, '4', NamedKey::kLeft},   {SDL_SCANCODE_KP_5, 0x4C, '5', NamedKey::kCenter},
    {SDL_SCANCODE_KP_6, 0x4D, '6', NamedKey::kRight},  {SDL_SCANCODE_KP_7, 0x47, '7', NamedKey::kHome},
    {SDL_SCANCODE_KP_8, 0x48, '8', NamedKey::kUp},     {SDL_SCANCODE_KP_9, 0x49, '9', NamedKey::kPgUp},
    {SDL_SCANCODE_KP_PERIOD, 0x53, '.', NamedKey::kDel},
};
struct KeypadOperator {
  SDL_Scancode code;
  uint8_t scan, ch, ctrl_scan, alt_scan;
};
constexpr KeypadOperator kKeypadOperators[] = {
    {SDL_SCANCODE_KP_DIVIDE, 0x35, '/', 0x95, 0xA4},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37, '*', 0x96, 0x37},
    {SDL_SCANCODE_KP_MINUS, 0x4A, '-', 0x8E, 0x4A},
    {SDL_SCANCODE_KP_PLUS, 0x4E, '+', 0x90, 0x4E},
    {SDL_SCANCODE_KP_ENTER, 0x1C, '\r', 0x1C, 0xA6},
};

// Folding ASCII letters is enough, because pending_char_ holds either a key symbol below 0x80 or a
// US layout character.
char32_t Lower(char32_t c) { return c >= U'A' && c <= U'Z' ? c + 32 : c; }

}  // namespace

WindowKeyAction WindowKeyboard::Feed(const SDL_Event& event, std::vector<DecodedInput>& out) {
  // Text is handled before the Flush below because it decides what a held right Alt key was.
  // Flushing first would send the Alt key and then type the text as well.
  if (event.type == SDL_TEXTINPUT) {
    Text(event.text.text, out);
    return WindowKeyAction::kNone;
  }
  // Another event means the held key got no text, so it goes out ahead of whatever this event
  // adds. Clearing the flag keeps a press that had no text from swallowing a later one.
  Flush(out);
  swallow_text_ = false;
  if (event.type == SDL_KEYDOWN) return KeyDown(event.key.keysym, out);
  if (event.type == SDL_KEYUP && compose_ >= 0 &&
      (event.key.keysym.scancode == SDL_SCANCODE_LALT || event.key.keysym.scancode == SDL_SCANCODE_RALT)) {
    // A total of 0, as from keypad 0 alone or 2 5 6, types nothing.
    if (compose_ != 0) Emit(0, static_cast<uint8_t>(compose_), out);
    compose_ = -1;
  }
  return WindowKeyAction::kNone;
}

void WindowKeyboard::Flush(std::vector<DecodedInput>& out) {
  if (!alt_pending_) return;
  alt_pending_ = false;
  // pending_alt_ keeps its old contents; alt_pending_ alone says whether they count, and KeyDown
  // clears the list before refilling it.
  out.insert(out.end(), pending_alt_.begin(), pending_alt_.end());
}

void WindowKeyboard::Reset() {
  swallow_text_ = alt_pending_ = false;
  compose_ = -1;
}

void WindowKeyboard::Text(const char* utf8, std::vector<DecodedInput>& out) {
  const std::string_view text(utf8);
  std::vector<char32_t> chars;
  for (size_t pos = 0; pos < text.size();) {
    char32_t cp = 0;
    if (pc::utf8::Decode(text, pos, cp)) chars.push_back(cp);
  }
  if (alt_pending_) {
    // Right Alt typed the key's own character: it was Alt after all.
    alt_pending_ = false;
    // Right Alt with Q giving "q" matches the held character and sends Alt-Q. On a German layout
    // the text is "@", so the held key is dropped and "@" is typed below.
    if (chars.size() == 1 && Lower(chars[0]) == Lower(pending_char_)) {
      out.insert(out.end(), pending_alt_.begin(), pending_alt_.end());
      return;
    }
  } else if (swallow_text_) {
    swallow_text_ = false;
    return;
  }
  // No modifiers are passed, since the layout has already applied them to the text.
  for (char32_t cp : chars) EncodeCharKey(cp, 0, out);
}

// True means the key belongs to the keypad, even if nothing was emitted, and KeyDown must not look
// at it further.
bool WindowKeyboard::KeypadKey(const SDL_Keysym& key, uint8_t mods, std::vector<DecodedInput>& out) {
  for (const KeypadOperator& k : kKeypadOperators) {
    if (k.code != key.scancode) continue;
    if (mods & kModAlt) {
      Emit(k.alt_scan, 0, out);
    } else if (mods & kModCtrl) {
      Emit(k.ctrl_scan, k.code == SDL_SCANCODE_KP_ENTER ? '\n' : 0, out);
    } else {
      Emit(k.scan, k.ch, out);
    }
    return true;
  }
  for (const KeypadDigit& k : kKeypadDigits) {
    if (k.code != key.scancode) continue;
    if ((mods & kModAlt) && !(mods & kModCtrl)) {
      // The first digit starts from 0 instead of -1. 1 3 2 runs through 1 and 13 to 132; 3 0 0
      // wraps to 44. The period is taken without changing the total.
      if (k.ch != '.') compose_ = ((compose_ < 0 ? 0 : compose_) * 10 + (k.ch - '0')) % 256;
      return true;
    }
    // Shift reverses Num Lock: either one alone gives digits, both or neither give the cursor key.
    const bool numeric = ((key.mod & KMOD_NUM) != 0) != ((mods & kModShift) != 0);
    if (numeric && !(mods & kModCtrl)) {
      Emit(k.scan, static_cast<uint8_t>(k.ch), out);
    } else {
      // Shift has done its work in choosing between digit and cursor key, so it is not passed on
      // as a modifier.
      EncodeNamedKey(k.cursor, static_cast<uint8_t>(mods & ~kModShift), out);
    }
    return true;
  }
  return false;
}

WindowKeyAction WindowKeyboard::KeyDown(const SDL_Keysym& key, std::vector<DecodedInput>& out) {
  const bool shift = (key.mod & KMOD_SHIFT) != 0, ctrl = (key.mod & KMOD_CTRL) != 0;
  const bool left_alt = (key.mod & KMOD_LALT) != 0, right_alt = (key.mod & KMOD_RALT) != 0;
  const bool alt = left_alt || right_alt;
  const uint8_t mods = static_cast<uint8_t>((shift ? kModShift : 0) | (ctrl ? kModCtrl : 0) | (alt ? kModAlt : 0));
  const SDL_Scancode code = key.scancode;
  swallow_text_ = true;  // unless the key is left to its text below

  // Both window actions must be tested before the tables and the switch below, which would send
  // Enter and Insert to the program. With Ctrl held they do go to the program.
  if (code == SDL_SCANCODE_RETURN && alt && !ctrl) return WindowKeyAction::kToggleFullScreen;
  if (code == SDL_SCANCODE_INSERT && shift && !ctrl && !alt) return WindowKeyAction::kPaste;

  NamedKey named;
  if (Named(code, named)) {
    EncodeNamedKey(named, mods, out);
    return WindowKeyAction::kNone;
  }
  if (KeypadKey(key, mods, out)) return WindowKeyAction::kNone;
  switch (code) {
    case SDL_SCANCODE_ESCAPE: Emit(scan::kEsc, alt ? 0 : 0x1B, out); return WindowKeyAction::kNone;
    case SDL_SCANCODE_BACKSPACE: Emit(scan::kBackspace, alt ? 0 : ctrl ? 0x7F : 0x08, out); return WindowKeyAction::kNone;
    // Alt can be down only together with Ctrl, as Alt-Enter without Ctrl has already returned.
    case SDL_SCANCODE_RETURN: Emit(scan::kEnter, ctrl ? '\n' : '\r', out); return WindowKeyAction::kNone;
    case SDL_SCANCODE_SPACE: Emit(scan::kSpace, ' ', out); return WindowKeyAction::kNone;
    default: break;
  }
  if (key.sym == 0 || (key.sym & SDLK_SCANCODE_MASK) != 0) return WindowKeyAction::kNone;  // modifiers, locks ...
  const char32_t own = static_cast<char32_t>(key.sym);
  // The German ß is 0xDF, not ASCII, and sits where the US layout has the minus, so Ctrl or Alt
  // with it works on '-'.
  const char32_t base = own < 0x80 ? own : UsCharacterAt(code);
  if (ctrl || left_alt) {
    if (base != 0) EncodeCharKey(base, mods, out);
    return WindowKeyAction::kNone;
  }
  swallow_text_ = false;
  if (right_alt && base != 0) {
    // Nothing held is lost by this, because Feed flushed before calling KeyDown.
    pending_alt_.clear();
    EncodeCharKey(base, kModAlt, pending_alt_);
    // If the Alt combination has no encoding, nothing is held and the text that follows is typed
    // as it is.
    alt_pending_ = !pending_alt_.empty();
    pending_char_ = base;
  }
  return WindowKeyAction::kNone;  // the character comes with the text that follows
}

void PasteAsKeys(std::string_view utf8, std::vector<DecodedInput>& out) {
  bool after_cr = false;
  for (size_t pos = 0; pos < utf8.size();) {
    char32_t cp = 0;
    if (!pc::utf8::Decode(utf8, pos, cp)) continue;
    const bool lf_after_cr = cp == U'\n' && after_cr;
    // Updated before the skip, so that only the first LF after a CR is dropped: CR LF LF gives two
    // Enters.
    after_cr = cp == U'\r';
    if (lf_after_cr) continue;
    if (cp == U'\r' || cp == U'\n') {
      Emit(scan::kEnter, '\r', out);
    } else if (cp == U'\t') {
      // Other control characters and DEL match no branch, so an 0x1B in the text does not press
      // Esc.
      Emit(scan::kTab, '\t', out);
    } else if (cp >= 0x20 && cp != 0x7F) {
      EncodeCharKey(cp, 0, out);
    }
  }
}

}  // namespace host
