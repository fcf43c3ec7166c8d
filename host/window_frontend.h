// The window front end: draws video memory as a VGA does (a PSF font, the
// VGA palette, blink and cursor timing, 8- or 9-pixel cells at a whole
// scale, full screen on Alt-Enter), turns the window system's keys and mouse
// into BIOS keys and the mouse driver's state, pastes the clipboard on
// Shift-Insert, and lets child programs have their own window (the
// package's programs, at the same place) or a terminal (the others).
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "host/psf_font.h"
#include "platform/frontend.h"

namespace host {

struct WindowOptions {
  TextFont font;
  int cell_width = 8;  // or 9
  int scale = 2;
  std::string title = "TOLVAN";
  // The key the window's close button types: Alt-X asks TOLVAN whether to
  // end; Esc ends QS and the installer.
  uint8_t close_scan = 0x01, close_ch = 0x1B;
};

class WindowFrontEnd : public pc::FrontEnd {
 public:
  // Opens the window, hidden until the program first shows something or
  // waits for input. Null with the reason when no display can be reached.
  static std::unique_ptr<WindowFrontEnd> Open(const WindowOptions& options, std::string& error);

  // Pictures drawn so far (each a window update with something changed).
  virtual uint64_t frames_drawn() const = 0;
};

}  // namespace host
