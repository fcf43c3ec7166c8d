// Keys from the window system as the PC keyboard gives them: every key and
// combination becomes its BIOS scan code and character, with the tables
// the terminal's key decoder uses. Characters come from the window
// system's text (so other keyboard layouts type what their keys show, in
// code page 437 where it has the character); Ctrl and Alt combinations come
// from the key itself. Right Alt is Alt unless it types a character of its
// own (AltGr on many layouts). Alt with keypad digits types the character
// of that code when Alt is let go, as the BIOS does.
#pragma once
#include <SDL.h>

#include <string_view>
#include <vector>

#include "host/key_decoder.h"

namespace host {

// Key presses that ask something of the window rather than of the program.
enum class WindowKeyAction { kNone, kToggleFullScreen, kPaste };

class WindowKeyboard {
 public:
  // Feeds one SDL_KEYDOWN, SDL_KEYUP or SDL_TEXTINPUT in the order they came
  // (a key's text follows its key press). Keys are appended to out.
  WindowKeyAction Feed(const SDL_Event& event, std::vector<DecodedInput>& out);
  // Called before any other event and after each batch: a key held back to
  // see whether text follows it goes out now.
  void Flush(std::vector<DecodedInput>& out);
  // Forgets what is held (focus lost, a child program ran).
  void Reset();

 private:
  WindowKeyAction KeyDown(const SDL_Keysym& key, std::vector<DecodedInput>& out);
  bool KeypadKey(const SDL_Keysym& key, uint8_t mods, std::vector<DecodedInput>& out);
  void Text(const char* utf8, std::vector<DecodedInput>& out);

  bool swallow_text_ = false;    // the key press was taken whole; its text is not typed
  bool alt_pending_ = false;     // right Alt with a character key: Alt, or AltGr text?
  char32_t pending_char_ = 0;
  std::vector<DecodedInput> pending_alt_;
  int compose_ = -1;             // Alt + keypad digits so far, -1 when none
};

// Clipboard text as typed keys: code page 437 characters, CR for every line
// end, Tab for tabs; characters with no code page 437 form are left out.
void PasteAsKeys(std::string_view utf8, std::vector<DecodedInput>& out);

}  // namespace host
