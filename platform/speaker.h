// The PC speaker as the runtime's Sound/NoSound drive it (timer 2 through
// ports 0x42/0x43 and the gate bits of port 0x61). The front end is told of
// every change so tones reach the user where the host can play them.
#pragma once

namespace pc::speaker {

void Sound(unsigned hz);
void NoSound();
unsigned CurrentTone();  // 0 = silent

}  // namespace pc::speaker
