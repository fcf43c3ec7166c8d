// Decoded input into the BIOS keyboard buffer and the mouse driver.
#include "host/input_queue.h"

#include <algorithm>

#include "host/video_state.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/mouse.h"

namespace host {

// Full means that advancing the tail by one two-byte entry, wrapping at the end, would reach the
// head. One entry stays unused, because equal pointers already mean empty.
bool InputQueue::KeyboardFull() {
  const uint16_t head = pc::PeekW(pc::bda::kSegment, pc::bda::kKbdHead);
  uint16_t next = static_cast<uint16_t>(pc::PeekW(pc::bda::kSegment, pc::bda::kKbdTail) + 2);
  if (next >= pc::bda::kKbdBufferEnd) next = pc::bda::kKbdBuffer;
  return next == head;
}

void InputQueue::Deliver() {
  bool buttons_changed = false;
  while (!queue_.empty()) {
    const DecodedInput& in = queue_.front();
    if (in.kind == DecodedInput::Kind::kKey) {
      // The key stays at the front, and mouse events behind it wait too, which keeps the input in
      // order.
      if (KeyboardFull()) break;
      pc::keyboard::PushKey(in.scan, in.ch);
    } else {
      if (in.buttons != delivered_buttons_) {
        // A second button change waits for the next delivery; moves with unchanged buttons pass
        // freely.
        if (buttons_changed) break;
        buttons_changed = true;
      }
      delivered_buttons_ = in.buttons;
      pc::mouse::HostEvent(std::clamp(in.column, 1, kScreenColumns),
                           std::clamp(in.row, 1, kScreenRows), in.buttons);
    }
    queue_.pop_front();
  }
}

}  // namespace host
