// The speaker through SDL2's audio (see audio_output.h).
#include "host/audio_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/sdl_library.h"

namespace host {
namespace {

constexpr uint64_t kMarginNs = 20'000'000;  // how late a stamped change may reach the sink
constexpr double kSlipNs = 2'000'000;       // drift that a silence absorbs
constexpr double kJumpNs = 60'000'000;      // drift that makes the sound jump
constexpr double kDriftSmoothing = 0.25;    // callbacks come with jitter
constexpr size_t kMaxQueued = 4096;         // changes waiting for the callback

// ALSA's library tells stderr of every card it looks for and does not find,
// SDL's disk driver of itself; SDL's error text says what matters.
class QuietStderr {
 public:
  QuietStderr() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace

std::unique_ptr<AudioOutput> AudioOutput::Open(std::string* error) {
  std::unique_ptr<AudioOutput> out(new AudioOutput());
  QuietStderr quiet;
  std::string reason;
  if (!sdl::Acquire(SDL_INIT_AUDIO, &reason)) {
    if (error) *error = reason;
    return nullptr;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = kSampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kBufferSamples;
  want.callback = &AudioOutput::Callback;
  want.userdata = out.get();
  // No changes allowed: SDL converts to what the device takes, and the
  // callback always renders kBufferSamples at kSampleRate.
  out->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (out->device_ == 0) {
    if (error) *error = SDL_GetError();
    sdl::Release(SDL_INIT_AUDIO);
    return nullptr;
  }
  out->lag_ns_ = static_cast<uint64_t>(have.samples) * 1'000'000'000u / static_cast<uint64_t>(have.freq) + kMarginNs;
  out->scratch_.resize(have.samples);
  SDL_PauseAudioDevice(out->device_, 0);
  return out;
}

AudioOutput::~AudioOutput() {
  if (!finished_) Finish(pc::SpeakerClockNs());
}

void AudioOutput::Play(double hz, uint64_t at_ns) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A device that stopped asking for samples: only the latest state counts.
  if (changes_.size() >= kMaxQueued) changes_.erase(changes_.begin(), changes_.end() - 1);
  changes_.push_back({hz, at_ns, pc::SpeakerClockNs()});
}

void AudioOutput::Finish(uint64_t at_ns) {
  if (finished_) return;
  finished_ = true;
  if (device_ == 0) return;
  {
    // What the machine played last is heard to its end.
    const uint64_t heard = at_ns + static_cast<uint64_t>(SquareWave::kRampSeconds * 1e9) + 1'000'000;
    const auto limit = std::chrono::nanoseconds(lag_ns_ + 60'000'000);
    std::unique_lock<std::mutex> lock(mutex_);
    rendered_.wait_for(lock, limit, [&] { return rendered_until_ns_ >= heard; });
  }
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  sdl::Release(SDL_INIT_AUDIO);
}

AudioOutput::Latency AudioOutput::latency() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return latency_;
}

void AudioOutput::Callback(void* self, Uint8* stream, int bytes) {
  static_cast<AudioOutput*>(self)->Fill(reinterpret_cast<int16_t*>(stream),
                                        static_cast<size_t>(bytes) / sizeof(int16_t));
}

// Brings the device's clock back to the machine's: the buffer should start
// lag_ns_ before now. A silence is shortened (skipped) or lengthened (hold
// samples of it first); a tone is never touched unless the two are more
// than kJumpNs apart.
void AudioOutput::KeepInStep(uint64_t now, size_t count, size_t& hold) {
  const uint64_t target = now > lag_ns_ ? now - lag_ns_ : 0;
  const uint64_t next = wave_.NextSampleNs();
  const double off = static_cast<double>(target) - static_cast<double>(next);  // > 0: behind
  if (!started_ || std::fabs(off) > kJumpNs) {
    started_ = true;
    wave_.SetTime(target);
    drift_ns_ = 0;
    return;
  }
  drift_ns_ += (off - drift_ns_) * kDriftSmoothing;
  const double sample_ns = 1e9 / wave_.sample_rate();
  if (drift_ns_ > kSlipNs && wave_.SilentUntil(next + static_cast<uint64_t>(drift_ns_))) {
    wave_.SetTime(next + static_cast<uint64_t>(drift_ns_));
    drift_ns_ = 0;
  } else if (drift_ns_ < -kSlipNs && wave_.SilentUntil(next + static_cast<uint64_t>(sample_ns) + 1)) {
    hold = std::min(count, static_cast<size_t>(-drift_ns_ / sample_ns));
    drift_ns_ += static_cast<double>(hold) * sample_ns;
  }
}

void AudioOutput::Fill(int16_t* out, size_t count) {
  const uint64_t now = pc::SpeakerClockNs();
  std::vector<Change> changes;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    changes.swap(changes_);
  }
  for (const Change& c : changes) {
    wave_.Play(c.hz, c.at_ns);
    unheard_.push_back(c);
  }
  size_t hold = 0;
  KeepInStep(now, count, hold);
  if (scratch_.size() < count) scratch_.resize(count);
  std::fill(scratch_.begin(), scratch_.begin() + static_cast<std::ptrdiff_t>(hold), 0.0f);
  wave_.Render(scratch_.data() + hold, count - hold);
  for (size_t i = 0; i < count; ++i) {
    out[i] = static_cast<int16_t>(std::lround(std::clamp(scratch_[i], -1.0f, 1.0f) * 32767.0f));
  }

  const uint64_t end = wave_.NextSampleNs();
  std::lock_guard<std::mutex> lock(mutex_);
  auto heard = std::partition(unheard_.begin(), unheard_.end(), [end](const Change& c) { return c.at_ns >= end; });
  for (auto it = heard; it != unheard_.end(); ++it) {
    const uint64_t waited = now > it->arrived_ns ? now - it->arrived_ns : 0;
    ++latency_.changes;
    latency_.total_ns += waited;
    latency_.max_ns = std::max(latency_.max_ns, waited);
  }
  unheard_.erase(heard, unheard_.end());
  rendered_until_ns_ = end;
  rendered_.notify_all();
}

}  // namespace host
