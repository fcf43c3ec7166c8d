// Background tones: the note queue played from the timer tick (interrupt
// 1Ch, chained to the previous handler), QueueTone and PlayNote with the
// frequency and note-name tables, and installing and removing the tick hook.
#pragma once
#include <array>
#include <cstdint>

namespace tolvan::emu {

// Index 1 = C2 (65 Hz) ... index 84 = B8 (7902 Hz); [0] unused.
extern const std::array<uint16_t, 85> kFrequencyTable;
// Note numbers 0-13 (A, A#, B, B#, C, C#, D, D#, E, E#, F, F#, G, G#) to the
// semitone 1-12 within the octave.
extern const std::array<uint8_t, 14> kNoteSemitone;

inline constexpr uint16_t kRestFrequency = 32767;  // inaudible

// Queues a tone of duration units of two timer ticks (about 0.11 s). A tone
// of the frequency queued last lengthens that tone instead. When the queue
// is full it waits for the tick to play an entry; it gives the tone up when
// a key is pressed meanwhile (or no tick hook is installed to drain it).
void QueueTone(uint16_t frequency, int duration);
// note 14 or above is a rest; octave + 2 is clamped to 0 ... 6.
void PlayNote(uint8_t note, uint8_t octave, uint8_t duration);

// The tick's work without the chaining, for tests and the fuzzer.
void NoteTimerTick();

void InstallNoteTimer();
void RemoveNoteTimer();

// How QueueTone waits for a free entry: returns false to give up. The
// default gives up when a key is waiting, else waits at the idle point.
using ToneWait = bool (*)();
void SetToneWait(ToneWait wait);

}  // namespace tolvan::emu
