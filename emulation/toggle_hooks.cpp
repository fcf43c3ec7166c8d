// Handing the timer tick back around a child program: the note timer comes
// off (or back on) and the interrupt vectors change places with the
// runtime's.
#include "emulation/emu_state.h"
#include "emulation/emulation.h"
#include "emulation/tone_player.h"
#include "platform/runtime.h"

namespace tolvan {

void EmuToggleHooks() {
  if (emu::State().noteTimerInstalled) emu::RemoveNoteTimer();
  else if (!emu::State().desqview) emu::InstallNoteTimer();
  pc::rt::SwapVectors();
}

}  // namespace tolvan
