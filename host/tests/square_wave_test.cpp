// The speaker's samples: the timer's pitch, nothing folded back from above
// the band (the AVATAR rest at 33 kHz is silence), ramps instead of clicks,
// and tones placed at their machine times.
#include "host/square_wave.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using host::SquareWave;

constexpr int kRate = 44100;
constexpr uint64_t kStart = 5'000'000'000;  // machine time of sample 0
constexpr double kPit = 1193182.0;

uint64_t At(double seconds) { return kStart + static_cast<uint64_t>(std::llround(seconds * 1e9)); }

std::vector<float> Render(SquareWave& wave, double seconds) {
  std::vector<float> out(static_cast<size_t>(seconds * kRate));
  wave.Render(out.data(), out.size());
  return out;
}

// A tone of hz from 0.1 s to 1.1 s, rendered from 0 to 1.2 s.
std::vector<float> OneSecondOf(double hz) {
  SquareWave wave(kRate);
  wave.SetTime(kStart);
  wave.Play(hz, At(0.1));
  wave.Play(0, At(1.1));
  return Render(wave, 1.2);
}

// Amplitude of the component at hz over samples [from, to).
double Magnitude(const std::vector<float>& s, size_t from, size_t to, double hz) {
  double re = 0, im = 0;
  for (size_t i = from; i < to; ++i) {
    const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * (i - from) / (to - from));  // Hann
    re += w * s[i] * std::cos(2 * std::numbers::pi * hz * i / kRate);
    im += w * s[i] * std::sin(2 * std::numbers::pi * hz * i / kRate);
  }
  return 4 * std::hypot(re, im) / (to - from);
}

// Frequency from the sign changes between two sample indices.
double CountedHz(const std::vector<float>& s, size_t from, size_t to) {
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = from; i + 1 < to; ++i) {
    if ((s[i] < 0) != (s[i + 1] < 0)) {
      const double at = i + s[i] / (s[i] - s[i + 1]);
      if (first < 0) first = at;
      last = at;
      ++crossings;
    }
  }
  return (crossings - 1) / 2.0 / ((last - first) / kRate);
}

TEST(SquareWave, SoundsTheTimersPitch) {
  for (int divisor : {18356, 2711, 1193, 150}) {  // 65 Hz, 440 Hz, 1 kHz, 7.95 kHz
    SCOPED_TRACE(divisor);
    const double hz = kPit / divisor;
    const auto s = OneSecondOf(hz);
    EXPECT_NEAR(CountedHz(s, 5000, 48000), hz, hz * 0.001);
    EXPECT_NEAR(Magnitude(s, 5000, 48000, hz), SquareWave::kAmplitude * 4 / std::numbers::pi,
                SquareWave::kAmplitude * 0.05)
        << "a square's fundamental is 4/pi of its height";
  }
}

TEST(SquareWave, NothingFoldsBackFromAboveTheBand) {
  // 7954.5 Hz: sampled plainly its 5th, 7th and 9th harmonics would sound at
  // 4327, 11582 and 16609 Hz, 14 to 19 dB below the note.
  const double hz = kPit / 150;
  const auto s = OneSecondOf(hz);
  const double note = Magnitude(s, 5000, 48000, hz);
  for (int k : {5, 7, 9, 11}) {
    double folded = std::fmod(k * hz, kRate);
    if (folded > kRate / 2.0) folded = kRate - folded;
    SCOPED_TRACE(folded);
    EXPECT_LT(Magnitude(s, 5000, 48000, folded), note * 1e-3) << "more than 60 dB down";
  }
  // A tone in the band's top octave keeps its fundamental and folds nothing.
  const double high = kPit / 70;  // 17045 Hz; the 3rd harmonic would fold to 7036 Hz
  const auto t = OneSecondOf(high);
  EXPECT_GT(Magnitude(t, 5000, 48000, high), SquareWave::kAmplitude);
  EXPECT_LT(Magnitude(t, 5000, 48000, 3 * high - kRate), Magnitude(t, 5000, 48000, high) * 1e-3);
}

TEST(SquareWave, ToneAboveHearingIsSilence) {
  // The AVATAR rest: 32767 Hz programs divisor 36, 33144 Hz.
  for (double hz : {kPit / 36, 25000.0, 20000.0}) {
    SCOPED_TRACE(hz);
    for (float v : OneSecondOf(hz)) ASSERT_EQ(v, 0.0f);
  }
}

TEST(SquareWave, StartsAndStopsOnRampsAtTheirTimes) {
  const auto s = OneSecondOf(kPit / 2711);
  const size_t on = static_cast<size_t>(0.1 * kRate), off = static_cast<size_t>(1.1 * kRate);
  const double ramp = SquareWave::kRampSeconds * kRate;
  for (size_t i = 0; i < on; ++i) ASSERT_EQ(s[i], 0.0f) << "nothing before the start, sample " << i;
  for (size_t i = on; i < on + static_cast<size_t>(ramp); ++i) {
    ASSERT_LE(std::fabs(s[i]), SquareWave::kAmplitude * ((i - on + 1) / ramp) * 1.1) << "onset sample " << i;
  }
  EXPECT_GT(std::fabs(s[on + static_cast<size_t>(2 * ramp)]), SquareWave::kAmplitude * 0.9);
  for (size_t i = off; i < off + static_cast<size_t>(ramp); ++i) {
    ASSERT_LE(std::fabs(s[i]), SquareWave::kAmplitude * (1 - (i - off) / ramp) * 1.1 + 1e-6) << "sample " << i;
  }
  for (size_t i = off + static_cast<size_t>(ramp) + 1; i < s.size(); ++i) ASSERT_EQ(s[i], 0.0f) << i;
}

TEST(SquareWave, NotesFollowEachOtherWithoutAGapAndLateChangesTakeTheNextSample) {
  SquareWave wave(kRate);
  wave.SetTime(kStart);
  wave.Play(kPit / 2711, At(0.0));  // 440 Hz
  wave.Play(kPit / 1355, At(0.2));  // 880 Hz, same instant as the 440 ends
  auto first = Render(wave, 0.3);
  // Stamped 0.25 s, but samples up to 0.3 s are out: it starts at 0.3 s.
  wave.Play(0, At(0.25));
  EXPECT_FALSE(wave.SilentUntil(At(0.3) + 1000));
  auto second = Render(wave, 0.1);
  EXPECT_NEAR(CountedHz(first, 1000, 8000), kPit / 2711, 1.0);
  EXPECT_NEAR(CountedHz(first, 10000, 13000), kPit / 1355, 2.0);
  double loudest = 0;
  for (size_t i = 8800; i < 8900; ++i) loudest = std::max(loudest, static_cast<double>(std::fabs(first[i])));
  EXPECT_GT(loudest, SquareWave::kAmplitude * 0.5) << "no silence where one note hands over to the next";
  EXPECT_GT(std::fabs(second[5]), SquareWave::kAmplitude * 0.5) << "the stop applies from the next sample";
  EXPECT_EQ(second[100], 0.0f);
  EXPECT_TRUE(wave.SilentUntil(At(1.0)));
  EXPECT_LE(wave.QuietFromNs(), At(0.3 + SquareWave::kRampSeconds) + 1000);
}

}  // namespace
