// Keys and mouse events a front end has decoded, on their way into the BIOS
// keyboard buffer and the mouse driver. Keys move on while the buffer has
// room (a paste waits here instead of overflowing it); mouse events move in
// order, but only one change of the buttons per delivery, so the program
// sees every press before its release.
#pragma once
#include <cstddef>
#include <deque>

#include "host/key_decoder.h"

namespace host {

class InputQueue {
 public:
  explicit InputQueue(size_t limit = 4096) : limit_(limit) {}

  // Beyond the limit (a flood beyond any type-ahead) input is dropped.
  void Add(const DecodedInput& in) {
    if (queue_.size() < limit_) queue_.push_back(in);
  }
  // Moves what fits on; called at every input poll.
  void Deliver();
  bool empty() const { return queue_.empty(); }

 private:
  static bool KeyboardFull();

  std::deque<DecodedInput> queue_;
  size_t limit_;
  uint8_t delivered_buttons_ = 0;
};

}  // namespace host
