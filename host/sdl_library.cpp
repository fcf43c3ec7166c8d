#include "host/sdl_library.h"

#include <SDL.h>

namespace host::sdl {
namespace {
int g_holders = 0;  // successful Acquire calls not yet released
}

bool Acquire(uint32_t subsystems, std::string* error) {
  // The machine ends the program on SIGINT and SIGTERM through its exit
  // chain; SDL's own handlers would turn them into quit events instead.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(subsystems) != 0) {
    if (error) *error = SDL_GetError();
    if (g_holders == 0) SDL_Quit();
    return false;
  }
  ++g_holders;
  return true;
}

void Release(uint32_t subsystems) {
  if (g_holders == 0) return;
  SDL_QuitSubSystem(subsystems);  // reference counted by SDL per subsystem
  if (--g_holders == 0) SDL_Quit();
}

}  // namespace host::sdl
