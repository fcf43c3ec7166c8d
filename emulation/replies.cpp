// Replies and the work bounds of pattern repeat expansions.
#include "emulation/replies.h"

#include <algorithm>

#include "emulation/emu_state.h"

namespace tolvan::emu {

// Passes replies, work and pauses on unchanged outside a pattern repeat; while expansionDepth is
// above 0 it charges them against counters in EmuState.
bool InRepeatExpansion() { return State().expansionDepth > 0; }

void SendReply(std::string_view bytes) {
  EmuState& s = State();
  if (InRepeatExpansion()) {
    // A reply that does not fit is dropped whole; a shorter one may still pass.
    if (s.repeatReply + bytes.size() > kMaxRepeatReplyBytes) return;
    s.repeatReply += static_cast<uint32_t>(bytes.size());
  }
  s.hooks.reply(bytes);
}

void SendIdentification() {
  const auto& id = State().identification;
  // Leaves out the array's last element, the string terminator.
  SendReply(std::string_view(id.data(), id.size() - 1));
}

bool ChargeRepeatWork(uint32_t n) {
  EmuState& s = State();
  if (!InRepeatExpansion()) return true;
  if (s.repeatWork < n) {
    // Emptied on failure, so a later, smaller charge fails too.
    s.repeatWork = 0;
    return false;
  }
  s.repeatWork -= n;
  return true;
}

uint16_t LimitRepeatPause(uint16_t tenths) {
  EmuState& s = State();
  if (!InRepeatExpansion()) return tenths;
  // With 30 left, a pause of 50 becomes 30 and later ones 0.
  const uint32_t allowed = std::min<uint32_t>(tenths, s.repeatPause);
  s.repeatPause -= allowed;
  return static_cast<uint16_t>(allowed);
}

}  // namespace tolvan::emu
