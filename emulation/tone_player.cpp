// The note queue and its timer-tick player. Head is advanced only by the
// tick, tail only by QueueTone; the sounding tone's remaining time is
// changed by QueueTone with interrupts disabled.
#include "emulation/tone_player.h"

#include <algorithm>

#include "emulation/emu_state.h"
#include "platform/cpu.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/speaker.h"

namespace tolvan::emu {

// Plays tones in the background from a ring of entries in the shared state. PlayNote turns a note
// into a frequency for QueueTone, which lengthens the last tone or adds an entry; NoteTimerTick,
// run from the timer interrupt, takes entries off and drives the speaker. InstallNoteTimer empties
// the ring, so tones belong after it. With the desqview flag set, QueueTone bypasses the ring and
// passes the tone to interrupt 15h.
const std::array<uint16_t, 85> kFrequencyTable = {
    0,
    65,   70,   73,   78,   82,   87,   92,   98,   104,  110,  117,  123,
    131,  139,  147,  156,  165,  175,  185,  196,  208,  220,  233,  247,
    262,  277,  294,  311,  330,  349,  370,  392,  415,  440,  466,  494,
    523,  554,  587,  622,  659,  698,  740,  784,  831,  880,  932,  987,
    1047, 1109, 1175, 1245, 1329, 1397, 1480, 1568, 1661, 1760, 1865, 1976,
    2093, 2217, 2349, 2489, 2637, 2794, 2960, 3136, 3322, 3520, 3729, 3951,
    4186, 4435, 4699, 4978, 5274, 5588, 5920, 6272, 6645, 7040, 7459, 7902,
};

// Octaves start at C, so A is semitone 10: in the lowest octave it selects entry 10 of the
// frequency table, 110 Hz.
const std::array<uint8_t, 14> kNoteSemitone = {10, 11, 12, 1, 1, 2, 3, 4, 5, 6, 6, 7, 8, 9};

namespace {

constexpr uint8_t kTimerVector = 0x1C;
constexpr uint16_t kDesqviewSound = 0x1019;

pc::InterruptHandler g_previousTimer = nullptr;

bool WaitAtIdlePoint() {
  if (!State().noteTimerInstalled || pc::keyboard::KeyWaiting()) return false;
  pc::Idle();
  return true;
}
ToneWait g_toneWait = WaitAtIdlePoint;

// Entries run from 1 to kNoteQueueEntries; 0 is left free to mean "no entry" in lastEntry.
uint8_t NextEntry(uint8_t n) { return n == kNoteQueueEntries ? 1 : static_cast<uint8_t>(n + 1); }

// One entry stays unused, because a completely filled ring would have head equal to tail, which
// means empty.
bool Full(const NoteQueue& q) { return NextEntry(q.tail) == q.head; }

// Entry n waits in the queue (between head and tail).
bool Queued(const NoteQueue& q, uint8_t n) {
  // Tail itself is the next free entry and not queued. After a wrap, with head 5 and tail 2,
  // entries 5 to the end and entry 1 are waiting.
  if (q.head <= q.tail) return n >= q.head && n < q.tail;
  return n >= q.head || n < q.tail;
}

// Lengthens the tone queued last when it has the same frequency and is
// still waiting or sounding, keeping each duration within its byte.
bool MergeWithLast(NoteQueue& q, uint16_t frequency, int duration) {
  if (q.lastEntry == 0 || frequency != q.lastFrequency) return false;
  // Without the guard a tick could take the entry between the test and the change, and the added
  // time would be lost.
  pc::InterruptGuard guard;
  if (Queued(q, q.lastEntry)) {
    NoteEntry& e = q.entries[q.lastEntry];
    // For example 200 + 100 does not fit; the caller then queues the 100 as a separate entry.
    if (e.duration + duration > 255) return false;
    e.duration = static_cast<uint8_t>(e.duration + duration);
    return true;
  }
  if (q.playingEntry == q.lastEntry && q.remaining > 0 && q.remaining + duration <= 255) {
    q.remaining = static_cast<uint8_t>(q.remaining + duration);
    return true;
  }
  return false;
}

void NoteTimerHandler() {
  NoteTimerTick();
  if (g_previousTimer) g_previousTimer();
}

void SilenceSpeaker() {
  pc::speaker::NoSound();
  State().notes.speakerOn = false;
}

void NoteTimerExit() {
  if (!State().noteTimerInstalled) return;
  pc::SetVector(kTimerVector, g_previousTimer);
  SilenceSpeaker();
  State().noteTimerInstalled = false;
}

// A machine reset (tests) discards the vectors and exit procedures, and with
// them the installed timer.
void ForgetNoteTimer() {
  State().noteTimerInstalled = false;
  State().notes = NoteQueue{};
}

}  // namespace

void SetToneWait(ToneWait wait) { g_toneWait = wait ? wait : WaitAtIdlePoint; }

void QueueTone(uint16_t frequency, int duration) {
  if (duration < 1) return;
  // Frequencies below 20, zero included, are raised to 20.
  frequency = std::max<uint16_t>(frequency, 20);
  if (State().desqview) {
    pc::Registers r;
    r.ax = kDesqviewSound;
    r.bx = frequency;
    r.cx = static_cast<uint16_t>(duration * 2);
    pc::Intr(0x15, r);
    return;
  }
  NoteQueue& q = State().notes;
  if (MergeWithLast(q, frequency, duration)) return;
  while (Full(q))
    if (!g_toneWait()) return;
  // The entry is filled in before tail moves past it, so a tick in between cannot play a
  // half-written one. Durations above 255 are cut.
  q.entries[q.tail] = {frequency, static_cast<uint8_t>(std::min(duration, 255))};
  q.lastEntry = q.tail;
  q.lastFrequency = frequency;
  q.tail = NextEntry(q.tail);
}

void PlayNote(uint8_t note, uint8_t octave, uint8_t duration) {
  if (note >= 14) {
    QueueTone(kRestFrequency, duration);
    return;
  }
  // Note 4 (C) in octave 2 gives octave index 4 and table index 1 + 48 = 49, which is 1047 Hz.
  const int octaveIndex = std::clamp(octave + 2, 0, 6);
  int index = kNoteSemitone[note] + 12 * octaveIndex;
  // In the top octave the step up would give index 85, one past the table's end, so there the note
  // stays at index 73.
  if (note == 3 && octaveIndex < 6) index += 12;  // B# is the C above B
  QueueTone(kFrequencyTable[static_cast<size_t>(index)], duration);
}

void NoteTimerTick() {
  NoteQueue& q = State().notes;
  // Work is done on every second tick only, which makes one duration unit two ticks.
  q.tickToggle = !q.tickToggle;
  if (!q.tickToggle) return;
  if (q.remaining > 0) --q.remaining;
  if (q.remaining != 0) return;
  if (q.speakerOn) SilenceSpeaker();
  // A tone that has just run out is silenced above, and the next one starts in this same tick.
  if (q.head == q.tail) return;
  const NoteEntry& e = q.entries[q.head];
  if (e.frequency != 0) {
    pc::speaker::Sound(e.frequency);
    q.speakerOn = true;
  }
  q.remaining = e.duration;
  // Noted before the entry leaves the queue, so that MergeWithLast can still lengthen the tone
  // while it sounds.
  q.playingEntry = q.head;
  q.head = NextEntry(q.head);
}

void InstallNoteTimer() {
  if (State().noteTimerInstalled) return;
  State().notes = NoteQueue{};
  g_previousTimer = pc::GetVector(kTimerVector);
  pc::SetVector(kTimerVector, NoteTimerHandler);
  pc::AddExitProc(NoteTimerExit);
  pc::AtMachineReset(ForgetNoteTimer);
  State().noteTimerInstalled = true;
}

void RemoveNoteTimer() {
  if (!State().noteTimerInstalled) return;
  // The vector goes back first, so that no tick can switch the speaker on again after it is
  // silenced.
  pc::SetVector(kTimerVector, g_previousTimer);
  SilenceSpeaker();
  pc::RemoveExitProc(NoteTimerExit);
  State().noteTimerInstalled = false;
}

}  // namespace tolvan::emu
