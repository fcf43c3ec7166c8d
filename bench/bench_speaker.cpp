// Benchmarks of the speaker's sound device path (machine.cfg speaker =
// audio) on SDL's disk driver, with the machine's note player playing
// continuous music (a note every two ticks across the note table, no
// rests):
// - the CPU the sink takes (SDL's audio thread: the callback rendering the
//   band-limited wave, and the driver writing it), against a plain square
//   wave computed in the same callback by the same driver (the cheapest
//   sound a callback can make), and against the target of 1 % of a core;
// - the latency from a port write to the callback that takes the first
//   changed sample, against SDL's own floor (a callback that reads a flag)
//   and the target of 50 ms.
// Prints "name: value unit" lines; --short for CI.
#include <SDL.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "emulation/tone_player.h"
#include "host/audio_output.h"
#include "host/sdl_library.h"
#include "platform/cpu.h"
#include "platform/machine.h"
#include "platform/speaker.h"

namespace {

double CpuSeconds(int who) {
  rusage r;
  getrusage(who, &r);
  return r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

double Now() { return static_cast<double>(pc::SpeakerClockNs()) / 1e9; }

// The peer: SDL's disk driver with a callback that writes a plain square
// wave (no band limit, no ramps, no timeline) of the tone set last, and
// notes when it first saw a change.
class PlainSquare : public pc::SpeakerSink {
 public:
  bool Open() {
    std::string error;
    if (!host::sdl::Acquire(SDL_INIT_AUDIO, &error)) return false;
    SDL_AudioSpec want{}, have{};
    want.freq = host::AudioOutput::kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = host::AudioOutput::kBufferSamples;
    want.callback = [](void* self, Uint8* stream, int bytes) {
      static_cast<PlainSquare*>(self)->Fill(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(bytes) / 2);
    };
    want.userdata = this;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) return false;
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }
  void Play(double hz, uint64_t) override {
    changed_ns_.store(pc::SpeakerClockNs());
    hz_.store(hz);
  }
  void Finish(uint64_t) override {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    host::sdl::Release(SDL_INIT_AUDIO);
  }
  double mean_latency_ms() const { return heard_ == 0 ? 0 : latency_ns_ / 1e6 / heard_; }

 private:
  void Fill(int16_t* out, size_t count) {
    const uint64_t changed = changed_ns_.exchange(0);
    if (changed != 0) {
      latency_ns_ += static_cast<double>(pc::SpeakerClockNs() - changed);
      ++heard_;
    }
    const double step = hz_.load() / host::AudioOutput::kSampleRate;
    for (size_t i = 0; i < count; ++i) {
      phase_ = std::fmod(phase_ + step, 1.0);
      out[i] = step == 0 ? 0 : phase_ < 0.5 ? 11000 : -11000;
    }
  }
  SDL_AudioDeviceID device_ = 0;
  std::atomic<double> hz_{0};
  std::atomic<uint64_t> changed_ns_{0};
  double phase_ = 0;
  double latency_ns_ = 0;
  int heard_ = 0;
};

// Plays notes for the given time on a machine whose speaker goes to sink;
// returns the CPU the threads other than the machine's took, in % of a core.
double MusicCpuPercent(std::unique_ptr<pc::SpeakerSink> sink, double seconds) {
  pc::MachineConfig config;
  config.speaker = std::move(sink);
  pc::ResetMachine(std::move(config));
  tolvan::emu::InstallNoteTimer();
  const int notes = static_cast<int>(seconds / 0.10985) + 1;
  for (int k = 0; k < notes && k < 99; ++k) {
    tolvan::emu::PlayNote(static_cast<uint8_t>((k * 5) % 14), static_cast<uint8_t>(k % 5), 1);
  }
  const double t0 = Now(), all0 = CpuSeconds(RUSAGE_SELF), main0 = CpuSeconds(RUSAGE_THREAD);
  while (Now() - t0 < seconds) pc::Idle();
  const double others = (CpuSeconds(RUSAGE_SELF) - all0) - (CpuSeconds(RUSAGE_THREAD) - main0);
  const double elapsed = Now() - t0;
  tolvan::emu::RemoveNoteTimer();
  pc::ResetMachine();
  return 100.0 * others / elapsed;
}

struct Latency {
  double mean_ms = 0, max_ms = 0, peer_mean_ms = 0;
};

// Tones switched on and off from the program at times that fall anywhere
// within the device's buffers.
void Beeps(int count) {
  std::mt19937 random(7);
  for (int k = 0; k < count; ++k) {
    pc::Delay(40 + random() % 30);
    pc::speaker::Sound(440 + 10 * (k % 20));
    pc::Delay(40 + random() % 30);
    pc::speaker::NoSound();
  }
}

Latency MeasureLatency(int beeps) {
  Latency result;
  std::string error;
  auto audio = host::AudioOutput::Open(&error);
  if (!audio) return result;
  host::AudioOutput* sink = audio.get();
  pc::MachineConfig config;
  config.speaker = std::move(audio);
  pc::ResetMachine(std::move(config));
  Beeps(beeps);
  pc::Delay(100);
  const host::AudioOutput::Latency l = sink->latency();
  result.mean_ms = l.changes == 0 ? 0 : static_cast<double>(l.total_ns) / 1e6 / static_cast<double>(l.changes);
  result.max_ms = static_cast<double>(l.max_ns) / 1e6;
  pc::ResetMachine();

  auto peer = std::make_unique<PlainSquare>();
  PlainSquare* plain = peer.get();
  if (!peer->Open()) return result;
  config = {};
  config.speaker = std::move(peer);
  pc::ResetMachine(std::move(config));
  Beeps(beeps);
  pc::Delay(100);
  result.peer_mean_ms = plain->mean_latency_ms();
  pc::ResetMachine();
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const bool short_run = argc > 1 && std::strcmp(argv[1], "--short") == 0;
  const double seconds = short_run ? 2.0 : 10.0;
  char file[] = "/tmp/bench-speaker-XXXXXX";
  const int fd = mkstemp(file);
  if (fd < 0) return 1;
  close(fd);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file, 1);
  SDL_LogSetOutputFunction([](void*, int, SDL_LogPriority, const char*) {}, nullptr);  // the driver's notice

  std::string error;
  auto audio = host::AudioOutput::Open(&error);
  if (!audio) {
    std::fprintf(stderr, "bench_speaker: SDL's disk driver did not open: %s\n", error.c_str());
    unlink(file);
    return 1;
  }
  const double ours = MusicCpuPercent(std::move(audio), seconds);
  auto peer = std::make_unique<PlainSquare>();
  const double plain = peer->Open() ? MusicCpuPercent(std::move(peer), seconds) : 0;
  std::printf("speaker_audio_cpu: %.3f %%\n", ours);
  std::printf("sdl_plain_square_cpu: %.3f %%\n", plain);
  std::printf("speaker_audio_cpu_vs_plain_square: %.2f x\n", plain > 0 ? ours / plain : 0);
  std::printf("speaker_audio_cpu_target: 1 %%\n");
  std::printf("speaker_audio_cpu_vs_target: %.2f x\n", ours > 0 ? 1.0 / ours : 0);

  const Latency l = MeasureLatency(short_run ? 10 : 50);
  std::printf("speaker_audio_latency_mean: %.1f ms\n", l.mean_ms);
  std::printf("speaker_audio_latency_max: %.1f ms\n", l.max_ms);
  std::printf("sdl_callback_latency_mean: %.1f ms\n", l.peer_mean_ms);
  std::printf("speaker_audio_latency_vs_sdl_callback: %.2f x\n", l.peer_mean_ms > 0 ? l.mean_ms / l.peer_mean_ms : 0);
  std::printf("speaker_audio_latency_target: 50 ms\n");
  std::printf("speaker_audio_latency_vs_target: %.2f x\n", l.max_ms > 0 ? 50.0 / l.max_ms : 0);
  unlink(file);
  return 0;
}
