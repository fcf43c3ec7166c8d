/*
 * Asks SDL which window system backs a window and takes the connection from the matching part of
 * its answer; the queue check then relies on the X11 display stored there.
 */
#include "host/window_display.h"

#include <SDL.h>
#include <SDL_syswm.h>

#ifdef SDL_VIDEO_DRIVER_WAYLAND
extern "C" int wl_display_get_fd(struct wl_display* display);
#endif

namespace host {

DisplayConnection ConnectionOf(SDL_Window* window) {
  DisplayConnection c;
  SDL_SysWMinfo info;
  // SDL checks this version before filling the struct, so it must be set first.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info)) return c;
#ifdef SDL_VIDEO_DRIVER_X11
  if (info.subsystem == SDL_SYSWM_X11) {
    c.fd = XConnectionNumber(info.info.x11.display);
    c.x11_display = info.info.x11.display;
  }
#endif
#ifdef SDL_VIDEO_DRIVER_WAYLAND
  if (info.subsystem == SDL_SYSWM_WAYLAND) c.fd = wl_display_get_fd(info.info.wl.display);
#endif
  return c;
}

bool EventsQueued(const DisplayConnection& connection) {
#ifdef SDL_VIDEO_DRIVER_X11
  if (connection.x11_display != nullptr) {
    return XEventsQueued(static_cast<Display*>(connection.x11_display), QueuedAlready) > 0;
  }
#endif
  return true;
}

}  // namespace host
