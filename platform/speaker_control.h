// The machine's side of the speaker (internal to platform/).
#pragma once
#include <cstdint>
#include <memory>

#include "platform/speaker_sink.h"

namespace pc::speaker::control {

// Silent, timer 2 divisor cleared; the changes go to sink from now on (to
// the front end's Tone when it is null). A sink held before is finished.
void Reset(std::unique_ptr<SpeakerSink> sink = nullptr);
void Install();  // maps ports 0x42/0x43 and 0x61
// The machine ends: the sink finishes and is let go.
void Finish();
// A short beep (keyboard buffer full, BEL on the teletype): the tone stops
// by itself after ms unless the program sounds its own tone meanwhile.
void Beep(unsigned hz, unsigned ms);
void Advance(uint64_t now_ns);
uint64_t NextEventNs();

}  // namespace pc::speaker::control
