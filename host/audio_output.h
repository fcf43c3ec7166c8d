// The speaker through the host's sound device (machine.cfg speaker = audio):
// SDL2's audio, which reaches PipeWire, PulseAudio or ALSA, whichever the
// desktop has.
//
// SDL's callback asks for the samples of the next buffer; they are the
// speaker's sound a fixed lag behind the machine's clock (one buffer and 20
// ms, so a change the machine stamped with a tick it noticed late is still
// in time). The device's sample clock and the machine's drift apart; the two
// are brought together by lengthening or shortening a silence, never a tone,
// and by a jump only when they are more than 60 ms apart.
#pragma once
#include <SDL.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/square_wave.h"
#include "platform/speaker_sink.h"

namespace host {

class AudioOutput : public pc::SpeakerSink {
 public:
  static constexpr int kSampleRate = 44100;
  static constexpr int kBufferSamples = 441;  // 10 ms

  // Opens the default output device. Null, with SDL's reason in error, when
  // there is none.
  static std::unique_ptr<AudioOutput> Open(std::string* error);
  ~AudioOutput() override;

  void Play(double hz, uint64_t at_ns) override;
  // Lets what was played sound out (about a buffer and the lag), then closes
  // the device.
  void Finish(uint64_t at_ns) override;

  // From a change reaching the sink (the port write) to the callback that
  // took its first sample, for the benchmark.
  struct Latency {
    uint64_t changes = 0;
    uint64_t total_ns = 0, max_ns = 0;
  };
  Latency latency() const;

 private:
  AudioOutput() : wave_(kSampleRate) {}
  static void Callback(void* self, Uint8* stream, int bytes);
  void Fill(int16_t* out, size_t count);
  void KeepInStep(uint64_t now, size_t count, size_t& hold);

  struct Change {
    double hz;
    uint64_t at_ns;
    uint64_t arrived_ns;
  };

  SDL_AudioDeviceID device_ = 0;
  uint64_t lag_ns_ = 0;
  bool finished_ = false;

  // The callback's own.
  SquareWave wave_;
  bool started_ = false;
  double drift_ns_ = 0;  // smoothed distance of the device's clock from the machine's
  std::vector<Change> unheard_;  // taken in, first sample not yet rendered
  std::vector<float> scratch_;

  mutable std::mutex mutex_;  // guards what follows
  std::condition_variable rendered_;
  std::vector<Change> changes_;
  uint64_t rendered_until_ns_ = 0;
  Latency latency_;
};

}  // namespace host
