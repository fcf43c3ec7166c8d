// What the terminal itself sends the modem: the initialisation string at
// start-up and the hang-up (string, then DTR dropped when so configured).
#pragma once

namespace tolvan {

void ModemInit();
void HangUp();

}  // namespace tolvan
