// The note queue: the frequency and note tables, PlayNote's index rule,
// merging of equal tones, the player on the timer tick and a full queue.
#include "emulation/tone_player.h"

#include <gtest/gtest.h>

#include <cmath>

#include "emulation/emu_state.h"
#include "emulation/tests/fake_screen.h"
#include "platform/speaker.h"

namespace tolvan::test {
namespace {

using emu::NoteTimerTick;
using emu::PlayNote;
using emu::QueueTone;

class TonePlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    StartTerminal(Terminal::kAvt1);
    pc::speaker::NoSound();
  }
  void TearDown() override { emu::SetToneWait(nullptr); }

  emu::NoteQueue& Q() { return emu::State().notes; }
  int Queued() { return (Q().tail - Q().head + emu::kNoteQueueEntries) % emu::kNoteQueueEntries; }
  const emu::NoteEntry& Entry(int fromHead) {
    return Q().entries[static_cast<size_t>((Q().head - 1 + fromHead) % emu::kNoteQueueEntries + 1)];
  }
  // Runs timer ticks and records the speaker after each pair.
  std::vector<unsigned> PlayUnits(int units) {
    std::vector<unsigned> tones;
    for (int i = 0; i < units; ++i) {
      NoteTimerTick();
      NoteTimerTick();
      tones.push_back(pc::speaker::CurrentTone());
    }
    return tones;
  }
};

TEST_F(TonePlayer, FrequencyTableIsEqualTemperedWithThreeExceptions) {
  for (int i = 1; i <= 84; ++i) {
    long expected = std::lround(440.0 * std::pow(2.0, (i - 34) / 12.0));
    if (i == 2) expected = 70;    // C#2
    if (i == 48) expected = 987;  // B5
    if (i == 53) expected = 1329; // E6
    EXPECT_EQ(emu::kFrequencyTable[static_cast<size_t>(i)], expected) << "index " << i;
  }
}

TEST_F(TonePlayer, PlayNoteChoosesTheTableEntry) {
  struct Case {
    uint8_t note, octave;
    uint16_t hz;
  } cases[] = {
      {5, 0, 277},     // C#4: the window writer's bell
      {5, 1, 554},     // C#5: the ANSI bell
      {3, 0, 523},     // B# is the C above B
      {0, 2, 1760},    // A6
      {0, 250, 7040},  // octave clamped to the top
      {3, 4, 4186},    // B# in the top octave stays in it
      {4, 254, 4186},  // a large octave clamps too
      {14, 0, emu::kRestFrequency},
      {200, 3, emu::kRestFrequency},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "note " << int(c.note) << " octave " << int(c.octave));
    StartTerminal(Terminal::kAvt1);
    PlayNote(c.note, c.octave, 1);
    ASSERT_EQ(Queued(), 1);
    EXPECT_EQ(Entry(0).frequency, c.hz);
  }
}

TEST_F(TonePlayer, EqualTonesMerge) {
  QueueTone(440, 3);
  QueueTone(440, 4);
  QueueTone(10, 2);  // raised to 20 Hz
  QueueTone(20, 1);
  QueueTone(30, 0);  // no duration: nothing
  ASSERT_EQ(Queued(), 2);
  EXPECT_EQ(Entry(0).frequency, 440);
  EXPECT_EQ(Entry(0).duration, 7);
  EXPECT_EQ(Entry(1).frequency, 20);
  EXPECT_EQ(Entry(1).duration, 3);
}

TEST_F(TonePlayer, MergingNeverOverflowsADuration) {
  QueueTone(440, 200);
  QueueTone(440, 100);
  ASSERT_EQ(Queued(), 2);
  EXPECT_EQ(Entry(0).duration, 200);
  EXPECT_EQ(Entry(1).duration, 100);
}

TEST_F(TonePlayer, TickPlaysEachToneForItsDuration) {
  QueueTone(440, 2);
  QueueTone(0, 1);  // raised to 20 Hz
  QueueTone(880, 1);
  EXPECT_EQ(PlayUnits(6), (std::vector<unsigned>{440, 440, 20, 880, 0, 0}));
  EXPECT_EQ(Queued(), 0);
}

TEST_F(TonePlayer, ToneForTheSoundingFrequencyLengthensIt) {
  QueueTone(440, 2);
  EXPECT_EQ(PlayUnits(1), (std::vector<unsigned>{440}));
  QueueTone(440, 2);
  EXPECT_EQ(Queued(), 0);
  EXPECT_EQ(PlayUnits(4), (std::vector<unsigned>{440, 440, 440, 0}));
  // A finished tone is not lengthened: the same frequency queues anew.
  QueueTone(440, 1);
  EXPECT_EQ(Queued(), 1);
}

TEST_F(TonePlayer, FullQueueWaitsForTheTick) {
  static int waits;
  waits = 0;
  emu::SetToneWait([] {
    ++waits;
    NoteTimerTick();
    NoteTimerTick();
    return true;
  });
  for (int i = 0; i < 99; ++i) QueueTone(static_cast<uint16_t>(100 + i), 1);
  EXPECT_EQ(Queued(), 99);
  EXPECT_EQ(waits, 0);
  QueueTone(1000, 1);
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(Queued(), 99);
  EXPECT_EQ(pc::speaker::CurrentTone(), 100u);

  emu::SetToneWait([] { return false; });  // a key was pressed
  QueueTone(2000, 1);
  EXPECT_EQ(Queued(), 99);
}

TEST_F(TonePlayer, WriterAndAnsiBells) {
  Feed(Terminal::kTty, "\a");
  ASSERT_EQ(Queued(), 1);
  EXPECT_EQ(Entry(0).frequency, 277);
  EXPECT_EQ(Entry(0).duration, 1);
  StartTerminal(Terminal::kAnsi);
  Feed(Terminal::kAnsi, "\a");
  EXPECT_EQ(Entry(0).frequency, 554);
  EXPECT_EQ(Entry(0).duration, 2);
  StartTerminal(Terminal::kAvt1);
  Feed(Terminal::kAvt1, "\x16\x13\x01\x01\x05");  // Ctrl-V Ctrl-S: A#, octave 1, 5 units
  EXPECT_EQ(Entry(0).frequency, 932);
  EXPECT_EQ(Entry(0).duration, 5);
}

}  // namespace
}  // namespace tolvan::test
