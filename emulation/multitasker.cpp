// DESQview detection and the time slice.
#include "emulation/multitasker.h"

#include "emulation/emu_state.h"
#include "emulation/emulation.h"
#include "platform/cpu.h"

namespace tolvan {

namespace emu {

void GiveUpTimeSlice() {
  for (uint16_t ax : {uint16_t{0x101A}, uint16_t{0x1000}, uint16_t{0x1025}}) {
    pc::Registers r;
    r.ax = ax;
    pc::Intr(0x15, r);
  }
}

}  // namespace emu

bool EmuDetectMultitasker() {
  pc::Registers r;
  r.ax = 0x2B01;
  r.cx = 0x4445;  // "DE"
  r.dx = 0x5351;  // "SQ"
  pc::Intr(0x21, r);
  emu::State().desqview = r.al() != 0xFF;
  return emu::State().desqview;
}

}  // namespace tolvan
