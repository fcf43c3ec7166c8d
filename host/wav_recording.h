// The speaker recorded into a WAV file (machine.cfg speaker = wav:PATH):
// 16-bit mono PCM at 44100 Hz of everything it played from the machine's
// start to its end, silences included, so rests and tempo are kept.
//
// A thread of its own writes the file as the program runs, a little behind
// the machine's clock so that a change the machine noticed late (a timer
// tick on a loaded host) still lands at its own time. The header is brought
// up to date after every write, so the file is a valid WAV at any moment;
// Finish writes the rest and completes it.
#pragma once
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/square_wave.h"
#include "platform/speaker_sink.h"

namespace host {

class WavRecording : public pc::SpeakerSink {
 public:
  static constexpr int kSampleRate = 44100;
  static constexpr uint64_t kLagNs = 150'000'000;   // how far the writer stays behind
  static constexpr uint64_t kWriteEveryNs = 50'000'000;

  // Creates (or empties) the file; the recording starts at start_ns. Null,
  // with the reason in error, when the file cannot be written.
  static std::unique_ptr<WavRecording> Create(const std::filesystem::path& path, uint64_t start_ns,
                                              std::string* error);
  ~WavRecording() override;

  void Play(double hz, uint64_t at_ns) override;
  // Writes everything up to at_ns (and a tone's ramp out), completes the
  // header and closes the file. A write that failed is reported on stderr.
  void Finish(uint64_t at_ns) override;

 private:
  WavRecording(int fd, std::filesystem::path path, uint64_t start_ns);
  struct Change {
    double hz;
    uint64_t at_ns;
  };
  void Run();
  void TakeChanges();
  void WriteUntil(uint64_t at_ns);
  void WriteSamples(const float* samples, size_t count);
  void WriteHeader();

  const std::filesystem::path path_;
  int fd_;
  SquareWave wave_;         // the writer's (the thread's, then Finish's)
  uint64_t data_bytes_ = 0;
  std::string failure_;     // why the recording stopped short
  bool finished_ = false;

  std::mutex mutex_;        // guards changes_ and stop_
  std::condition_variable wake_;
  std::vector<Change> changes_;
  bool stop_ = false;
  std::thread writer_;
};

}  // namespace host
