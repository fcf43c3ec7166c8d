// What a ZModem session talks through: the line (bytes both ways, carrier,
// break), the clock and the keyboard's Escape. The framing layer, the
// receiver and the sender do all their I/O through a ZLink, so the same
// code runs on the serial port (zmodem_port.h) and, for tests and the
// fuzzer, on a MemoryLink that replays bytes on a virtual clock.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace tolvan::zmodem {

class ZLink {
 public:
  virtual ~ZLink() = default;

  virtual bool Carrier() = 0;
  virtual bool CharReady() = 0;
  // The next received byte; only called when CharReady.
  virtual uint8_t TakeByte() = 0;
  // For a reader that takes many bytes at a time: received bytes that
  // follow one another (empty when none waits), and Consume(count) takes
  // the first count of them as that many TakeByte calls would. Nothing
  // comes in between the two, so the line sees what byte-wise reads
  // would leave it.
  virtual std::span<const uint8_t> Received() = 0;
  virtual void Consume(size_t count) = 0;
  // Blocks until a byte may have come or the clock reaches deadline_us;
  // false once the deadline has passed.
  virtual bool WaitInput(uint64_t deadline_us) = 0;
  virtual uint64_t NowMicros() = 0;
  virtual void Pause(uint32_t milliseconds) = 0;

  virtual void SendRaw(uint8_t b) = 0;
  // The bytes raw, as SendRaw one after another.
  virtual void SendBytes(std::span<const uint8_t> bytes) = 0;
  virtual void PurgeOutput() = 0;
  virtual void SendBreak() = 0;

  // A key is waiting (not read).
  virtual bool KeyWaiting() = 0;
  // Reads a waiting key; true when it was Escape. False when none waits.
  virtual bool EscapePressed() = 0;
};

// A line in memory on a virtual clock: the far end's bytes are queued with
// Feed (or produced by a peer callback whenever the session waits with
// nothing to read), what the session sends collects in Sent. Waits and
// pauses move the clock on at once, so timeouts cost no real time.
class MemoryLink : public ZLink {
 public:
  // Called when the session would wait for input: the peer may Feed more.
  using Peer = std::function<void(MemoryLink&)>;

  void Feed(std::string_view bytes) { input_.append(bytes); }
  // Queues bytes once the session has sent at least sent_bytes in all (a
  // far end that answers in the middle of a stream).
  void FeedAfter(size_t sent_bytes, std::string bytes) { scheduled_.push_back({sent_bytes, std::move(bytes)}); }
  void SetPeer(Peer peer) { peer_ = std::move(peer); }
  void SetCarrier(bool on) { carrier_ = on; }
  void PressEscape() { escape_ = true; }
  // Escape is pressed once the session has read that many bytes.
  void PressEscapeAfterReading(size_t bytes) { escape_after_ = bytes; }
  const std::string& Sent() const { return sent_; }
  std::string TakeSent();
  size_t Unread() const { return input_.size() - taken_; }
  int Breaks() const { return breaks_; }

  bool Carrier() override { return carrier_; }
  bool CharReady() override;
  uint8_t TakeByte() override;
  std::span<const uint8_t> Received() override;
  void Consume(size_t count) override;
  bool WaitInput(uint64_t deadline_us) override;
  uint64_t NowMicros() override { return now_us_; }
  void Pause(uint32_t milliseconds) override { now_us_ += uint64_t{milliseconds} * 1000; }
  void SendRaw(uint8_t b) override { sent_.push_back(static_cast<char>(b)); }
  void SendBytes(std::span<const uint8_t> bytes) override {
    sent_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  void PurgeOutput() override {}
  void SendBreak() override { ++breaks_; }
  bool KeyWaiting() override;
  bool EscapePressed() override;

 private:
  struct Scheduled {
    size_t after;
    std::string bytes;
  };
  void Release();
  bool Empty() const { return taken_ == input_.size(); }

  std::string input_;  // bytes fed; the first taken_ of them have been read
  size_t taken_ = 0;
  std::deque<Scheduled> scheduled_;
  std::string sent_;
  Peer peer_;
  bool carrier_ = true;
  bool escape_ = false;
  size_t escape_after_ = SIZE_MAX;
  size_t reads_ = 0;
  bool in_peer_ = false;
  int breaks_ = 0;
  uint64_t now_us_ = 1'000'000;
};

}  // namespace tolvan::zmodem
