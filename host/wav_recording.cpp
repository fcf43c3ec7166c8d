// The WAV recording of the speaker (see wav_recording.h).
#include "host/wav_recording.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace host {
namespace {

// Renders queued tone changes to samples and appends them to the file behind a rewritten header.
// Play only queues a change under the mutex; the writer thread periodically moves the queue into
// the wave and writes up to a fixed lag behind the clock. Finish stops and joins that thread
// before using the wave itself, so the wave, byte count and failure text need no lock. Once a
// failure text is set, no more samples are written.
constexpr size_t kHeaderBytes = 44;
constexpr size_t kChunkSamples = 4096;
// The data size field is 32 bits: at 88200 bytes a second, about 13 hours.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - kHeaderBytes;

void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

// pwrite may take only part of the data, so the loop advances and goes on. It leaves the file
// position alone, which lets header and samples be written in any order.
bool WriteAll(int fd, const uint8_t* data, size_t count, off_t offset) {
  while (count > 0) {
    const ssize_t n = pwrite(fd, data, count, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    count -= static_cast<size_t>(n);
    offset += n;
  }
  return true;
}

}  // namespace

std::unique_ptr<WavRecording> WavRecording::Create(const std::filesystem::path& path, uint64_t start_ns,
                                                   std::string* error) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (error) *error = "cannot write '" + path.string() + "': " + std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<WavRecording>(new WavRecording(fd, path, start_ns));
}

WavRecording::WavRecording(int fd, std::filesystem::path path, uint64_t start_ns)
    : path_(std::move(path)), fd_(fd), wave_(kSampleRate) {
  wave_.SetTime(start_ns);
  WriteHeader();
  // Signals are the machine's: its thread's waits must see SIGTERM.
  sigset_t all, before;
  // A new thread inherits its creator's signal mask, so everything is blocked before the writer
  // starts and the old mask is put back after.
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  writer_ = std::thread([this] { Run(); });
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

WavRecording::~WavRecording() {
  if (!finished_) Finish(pc::SpeakerClockNs());
}

void WavRecording::Play(double hz, uint64_t at_ns) {
  std::lock_guard<std::mutex> lock(mutex_);
  changes_.push_back({hz, at_ns});
}

void WavRecording::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_) {
    wake_.wait_for(lock, std::chrono::nanoseconds(kWriteEveryNs), [this] { return stop_; });
    if (stop_) break;
    // TakeChanges locks the same mutex, so holding it here would deadlock; Play is also not held
    // up by file writes.
    lock.unlock();
    TakeChanges();
    const uint64_t now = pc::SpeakerClockNs();
    if (now > kLagNs) WriteUntil(now - kLagNs);
    lock.lock();
  }
}

void WavRecording::TakeChanges() {
  std::vector<Change> changes;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    changes.swap(changes_);
  }
  for (const Change& c : changes) wave_.Play(c.hz, c.at_ns);
}

void WavRecording::WriteUntil(uint64_t at_ns) {
  float samples[kChunkSamples];
  while (failure_.empty()) {
    const uint64_t next = wave_.NextSampleNs();
    if (next >= at_ns) return;
    // A gap of 100 ms is 4410 samples: one pass writes 4096 and the next pass the rest. Rounding
    // up includes a sample that falls just before at_ns.
    const double due = std::ceil(static_cast<double>(at_ns - next) * kSampleRate * 1e-9);
    const size_t count = std::min(kChunkSamples, static_cast<size_t>(due));
    if (count == 0) return;
    wave_.Render(samples, count);
    WriteSamples(samples, count);
  }
}

void WavRecording::WriteSamples(const float* samples, size_t count) {
  if (data_bytes_ + count * 2 > kMaxDataBytes) {
    failure_ = "the WAV format holds about 13 hours";
    return;
  }
  uint8_t bytes[kChunkSamples * 2];
  for (size_t i = 0; i < count; ++i) {
    // Clamping keeps the scaled value within -32767 to 32767, so it fits 16 bits; -1.0 is stored
    // as 0x8001.
    const long v = std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f);
    Put16(bytes + 2 * i, static_cast<uint32_t>(static_cast<int16_t>(v)));
  }
  if (!WriteAll(fd_, bytes, count * 2, static_cast<off_t>(kHeaderBytes + data_bytes_))) {
    failure_ = std::strerror(errno);
    return;
  }
  data_bytes_ += count * 2;
  WriteHeader();
}

void WavRecording::WriteHeader() {
  uint8_t h[kHeaderBytes];
  const uint32_t data = static_cast<uint32_t>(data_bytes_);
  std::memcpy(h, "RIFF", 4);
  // The RIFF size leaves out the first 8 bytes of the 44-byte header: 4410 data bytes give 4446.
  Put32(h + 4, 36 + data);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 16);              // format chunk size
  Put16(h + 20, 1);               // PCM
  Put16(h + 22, 1);               // mono
  Put32(h + 24, kSampleRate);
  Put32(h + 28, kSampleRate * 2); // bytes a second
  Put16(h + 32, 2);               // bytes a sample
  Put16(h + 34, 16);              // bits a sample
  std::memcpy(h + 36, "data", 4);
  Put32(h + 40, data);
  if (!WriteAll(fd_, h, sizeof h, 0) && failure_.empty()) failure_ = std::strerror(errno);
}

void WavRecording::Finish(uint64_t at_ns) {
  if (finished_) return;
  finished_ = true;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  writer_.join();
  TakeChanges();
  wave_.Play(0, at_ns);  // a tone still sounding ends with the machine
  // WriteUntil leaves out a sample exactly at its bound, so 1 ns is added to include it.
  WriteUntil(std::max(at_ns, wave_.QuietFromNs()) + 1);
  close(fd_);
  if (!failure_.empty()) {
    std::fprintf(stderr, "The speaker's recording '%s' stopped short: %s.\n", path_.c_str(), failure_.c_str());
  }
}

}  // namespace host
