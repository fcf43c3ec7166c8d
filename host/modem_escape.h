// Recognises the "+++" escape from data mode as a Hayes modem does: a pause
// of at least the guard time, three escape characters each within the guard
// time of the one before, and another pause of the guard time. The plus
// signs themselves are data and go on to the far end. Times in microseconds.
#pragma once
#include <cstdint>

namespace host {

class EscapeDetector {
 public:
  // Entering data mode counts as the start of the first pause.
  void Start(uint64_t now) {
    count_ = 0;
    last_ = now;
  }
  // A byte sent in data mode. escape > 127 disables the escape.
  void Byte(uint8_t b, uint64_t now, uint8_t escape, uint64_t guard) {
    bool paused = now - last_ >= guard;
    if (escape <= 127 && b == escape && count_ < 3 && (count_ == 0 ? paused : !paused))
      ++count_;
    else if (escape <= 127 && b == escape && paused)
      count_ = 1;
    else
      count_ = 0;
    last_ = now;
  }
  // The time at which the escape completes if nothing more is sent (0 = none pending).
  uint64_t Deadline(uint64_t guard) const { return count_ == 3 ? last_ + guard : 0; }
  bool Due(uint64_t now, uint64_t guard) const { return count_ == 3 && now - last_ >= guard; }

 private:
  int count_ = 0;
  uint64_t last_ = 0;
};

}  // namespace host
