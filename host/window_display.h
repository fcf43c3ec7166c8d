// A window's display connection (X11 or Wayland): its descriptor, which
// becomes readable when the display sends events, and whether events were
// already read from it that SDL has not taken yet. Kept apart because the
// window system's headers define names (None, Status ...) that clash with
// the rest of the program.
#pragma once

struct SDL_Window;

namespace host {

struct DisplayConnection {
  int fd = -1;                  // -1 when SDL's video driver gives none
  void* x11_display = nullptr;  // set for X11
};
DisplayConnection ConnectionOf(SDL_Window* window);

// True when events wait in the connection's own queue, where the descriptor
// no longer tells of them (only X11 can say: elsewhere always true).
bool EventsQueued(const DisplayConnection& connection);

}  // namespace host
