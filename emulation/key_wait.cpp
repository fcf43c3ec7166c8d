// Waiting for a key without spinning, giving DESQview the time slice on
// every empty poll when it is present.
#include "emulation/emu_state.h"
#include "emulation/emulation.h"
#include "emulation/multitasker.h"
#include "platform/cpu.h"
#include "platform/runtime.h"

namespace tolvan {

uint8_t EmuWaitKey() {
  while (!pc::rt::KeyPressed()) {
    if (emu::State().desqview) emu::GiveUpTimeSlice();
    pc::Idle();
  }
  return pc::rt::ReadKey();
}

}  // namespace tolvan
