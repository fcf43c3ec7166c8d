// The one place the process initialises SDL. The sound sink and the window
// front end each take the subsystems they need (SDL_INIT_AUDIO,
// SDL_INIT_VIDEO) and give them back; SDL itself is shut down when the last
// one is released, so a child program started later gets a clean library.
#pragma once
#include <cstdint>
#include <string>

namespace host::sdl {

// Initialises `subsystems` (SDL_INIT_* flags). False with SDL's reason in
// `error` when they cannot be started (no display, no sound device driver).
bool Acquire(uint32_t subsystems, std::string* error);
// Gives back what one successful Acquire took.
void Release(uint32_t subsystems);

}  // namespace host::sdl
