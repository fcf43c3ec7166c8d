// The descriptor of a window's display connection (X11 or Wayland), which
// becomes readable when the display sends events. Kept apart because the
// window system's headers define names (None, Status ...) that clash with
// the rest of the program.
#pragma once

struct SDL_Window;

namespace host {

// -1 when SDL's video driver gives none.
int DisplayConnectionFd(SDL_Window* window);

}  // namespace host
