// The speaker's sound as samples: the square wave of the PC's timer 2,
// band-limited so that nothing above the output's band folds back into the
// audible range, with a short ramp at each start and stop so notes do not
// click. A tone at or above the band's edge is silence: the AVATAR note
// player's rest sounds 32767 Hz (33 kHz on the timer), meant to be
// inaudible, and sampled plainly at 44.1 kHz it would sing at 11 kHz.
//
// No I/O and no clock: changes come in stamped with machine time
// (CLOCK_MONOTONIC nanoseconds), samples go out for consecutive sample
// periods starting at a time the caller sets. A change may be stamped ahead
// of the samples (it waits for its time) or behind them (it takes effect at
// the next sample).
//
// Format notes. Each tone is a segment of an endless square wave whose
// rising edge is at the segment's start, weighted by a trapezoid envelope.
// The wave is the ideal square convolved with a windowed-sinc low-pass,
// which is the ideal level plus one band-limited step per edge within the
// kernel's reach; the steps come from a table of the kernel's integral.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

class SquareWave {
 public:
  static constexpr double kAmplitude = 0.35;    // of full scale
  static constexpr double kRampSeconds = 0.0005;  // about 22 samples at 44.1 kHz

  explicit SquareWave(int sample_rate);

  int sample_rate() const { return rate_; }

  // The next sample is the one at machine time at_ns. For the start and for
  // jumps of the caller's clock; tones keep their machine times.
  void SetTime(uint64_t at_ns);
  uint64_t NextSampleNs() const;

  // From at_ns on the speaker sounds hz (0 = still).
  void Play(double hz, uint64_t at_ns);

  // The next n samples (full scale +-1); time moves on by n sample periods.
  void Render(float* out, size_t n);

  // True when nothing sounds from the next sample up to at_ns (ramps count).
  bool SilentUntil(uint64_t at_ns) const;
  // When all that is known has died away (0: already; UINT64_MAX: a tone
  // still sounds).
  uint64_t QuietFromNs() const;

 private:
  struct Tone {
    double start, end;  // seconds since origin_ns_; end is infinite while it sounds
    double half_period;  // in samples
  };
  double Seconds(uint64_t ns) const;
  uint64_t Nanoseconds(double seconds) const;
  double NextSampleSeconds() const;
  double ToneValue(const Tone& tone, double t) const;
  double BandLimitedSquare(double u, double half_period) const;
  double Step(double x) const;

  int rate_;
  // Highest tone that sounds: the output's band (0.45 of the sample rate),
  // at most 20 kHz.
  double band_limit_hz_;
  double ramp_;  // seconds
  bool origin_set_ = false;
  uint64_t origin_ns_ = 0;
  double base_ = 0;       // seconds since origin of sample 0 since SetTime
  uint64_t rendered_ = 0;  // samples rendered since SetTime
  double last_change_ = 0;
  double sounding_hz_ = 0;
  std::vector<Tone> tones_;  // in order of start
};

}  // namespace host
