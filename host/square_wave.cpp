// The band-limited square wave with ramps (see square_wave.h).
#include "host/square_wave.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace host {
namespace {

// The low-pass kernel, in output samples: a sinc cut off at 0.45 of the
// sample rate under a Kaiser window (beta 8, about 80 dB down) reaching 16
// samples each way. Its transition band ends near 0.53 of the rate, so what
// folds back lands above 20 kHz at 44.1 kHz or is 80 dB down.
constexpr int kHalfWidth = 16;
constexpr double kCutoff = 0.45;
constexpr double kBeta = 8.0;
constexpr int kSteps = 128;  // table entries per sample
constexpr int kTableSize = 2 * kHalfWidth * kSteps + 1;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

double BesselI0(double x) {
  double sum = 1, term = 1;
  for (int k = 1; k < 50; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
    if (term < sum * 1e-17) break;
  }
  return sum;
}

double Kernel(double x) {
  const double r = x / kHalfWidth;
  if (r <= -1 || r >= 1) return 0;
  const double window = BesselI0(kBeta * std::sqrt(1 - r * r)) / BesselI0(kBeta);
  const double a = 2 * kCutoff * x;
  const double sinc = a == 0 ? 1 : std::sin(std::numbers::pi * a) / (std::numbers::pi * a);
  return 2 * kCutoff * sinc * window;
}

// The kernel's integral from -kHalfWidth to x, 0 ... 1, at 1/kSteps sample.
const std::array<float, kTableSize>& StepTable() {
  static const std::array<float, kTableSize> table = [] {
    std::array<double, kTableSize> s{};
    constexpr int kSub = 16;  // integration points per table entry
    const double dx = 1.0 / (kSteps * kSub);
    double sum = 0;
    for (int i = 1; i < kTableSize; ++i) {
      for (int j = 0; j < kSub; ++j) {
        const double x = -kHalfWidth + ((i - 1) * kSub + j + 0.5) * dx;
        sum += Kernel(x) * dx;
      }
      s[i] = sum;
    }
    std::array<float, kTableSize> t{};
    for (int i = 0; i < kTableSize; ++i) t[i] = static_cast<float>(s[i] / sum);
    return t;
  }();
  return table;
}

}  // namespace

SquareWave::SquareWave(int sample_rate)
    : rate_(sample_rate),
      band_limit_hz_(std::min(20000.0, kCutoff * sample_rate)),
      ramp_(kRampSeconds) {
  StepTable();
}

double SquareWave::Seconds(uint64_t ns) const {
  return (static_cast<double>(ns) - static_cast<double>(origin_ns_)) * 1e-9;
}

uint64_t SquareWave::Nanoseconds(double seconds) const {
  if (seconds == kInfinity) return UINT64_MAX;
  const double ns = static_cast<double>(origin_ns_) + seconds * 1e9;
  return ns <= 0 ? 0 : static_cast<uint64_t>(std::llround(ns));
}

double SquareWave::NextSampleSeconds() const { return base_ + static_cast<double>(rendered_) / rate_; }

void SquareWave::SetTime(uint64_t at_ns) {
  if (!origin_set_) {
    origin_set_ = true;
    origin_ns_ = at_ns;
  }
  base_ = Seconds(at_ns);
  rendered_ = 0;
}

uint64_t SquareWave::NextSampleNs() const { return Nanoseconds(NextSampleSeconds()); }

void SquareWave::Play(double hz, uint64_t at_ns) {
  if (!origin_set_) SetTime(at_ns);
  if (!(hz > 0) || hz >= band_limit_hz_) hz = 0;
  if (hz == sounding_hz_) return;
  const double t = std::max({Seconds(at_ns), NextSampleSeconds(), last_change_});
  last_change_ = t;
  if (sounding_hz_ != 0) tones_.back().end = t;
  sounding_hz_ = hz;
  if (hz != 0) tones_.push_back({t, kInfinity, rate_ / (2 * hz)});
}

double SquareWave::Step(double x) const {
  const auto& table = StepTable();
  const double pos = (x + kHalfWidth) * kSteps;
  if (pos <= 0) return 0;
  if (pos >= kTableSize - 1) return 1;
  const int i = static_cast<int>(pos);
  const double frac = pos - i;
  return table[i] + frac * (table[i + 1] - table[i]);
}

// The endless square of half period h samples, high from u = 0 (u in
// samples), through the low-pass: its level before the kernel's reach plus
// a band-limited step for every edge within it.
double SquareWave::BandLimitedSquare(double u, double h) const {
  const double before = std::floor((u - kHalfWidth) / h);
  int64_t k = static_cast<int64_t>(before) + 1;  // first edge within reach
  double y = (static_cast<int64_t>(before) & 1) == 0 ? 1.0 : -1.0;
  for (double edge = k * h; edge < u + kHalfWidth; edge = static_cast<double>(++k) * h) {
    y += ((k & 1) == 0 ? 2.0 : -2.0) * Step(u - edge);
  }
  return y;
}

double SquareWave::ToneValue(const Tone& tone, double t) const {
  if (t < tone.start) return 0;
  double envelope = std::min(1.0, (t - tone.start) / ramp_);
  if (t > tone.end) envelope *= std::max(0.0, 1 - (t - tone.end) / ramp_);
  if (envelope <= 0) return 0;
  return envelope * BandLimitedSquare((t - tone.start) * rate_, tone.half_period);
}

void SquareWave::Render(float* out, size_t n) {
  size_t first = 0;  // tones before it have died away
  for (size_t i = 0; i < n; ++i) {
    const double t = base_ + static_cast<double>(rendered_ + i) / rate_;
    while (first < tones_.size() && tones_[first].end + ramp_ <= t) ++first;
    double y = 0;
    for (size_t j = first; j < tones_.size() && tones_[j].start <= t; ++j) y += ToneValue(tones_[j], t);
    out[i] = static_cast<float>(y * kAmplitude);
  }
  rendered_ += n;
  const double next = NextSampleSeconds();
  while (first < tones_.size() && tones_[first].end + ramp_ <= next) ++first;
  tones_.erase(tones_.begin(), tones_.begin() + static_cast<std::ptrdiff_t>(first));
}

bool SquareWave::SilentUntil(uint64_t at_ns) const {
  const double from = NextSampleSeconds(), to = Seconds(at_ns);
  for (const Tone& tone : tones_) {
    if (tone.start < to && tone.end + ramp_ > from) return false;
  }
  return true;
}

uint64_t SquareWave::QuietFromNs() const {
  if (tones_.empty()) return 0;
  return Nanoseconds(tones_.back().end + ramp_);
}

}  // namespace host
