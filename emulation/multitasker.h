// DESQview co-operation: detection and giving up the time slice.
#pragma once

namespace tolvan::emu {

void GiveUpTimeSlice();

}  // namespace tolvan::emu
