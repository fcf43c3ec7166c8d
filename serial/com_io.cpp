// The program's side of the rings: putting bytes for the handler to send,
// taking the bytes it received, waiting and purging.
#include <algorithm>

#include "platform/cpu.h"
#include "platform/ports.h"
#include "serial/com_driver.h"
#include "serial/com_state.h"

namespace serial {

using detail::State;

namespace detail {

void SetRts(bool on) {
  ComState& s = State();
  pc::InterruptGuard guard;  // the handler lowers it, the program raises it
  s.rts_lowered = !on;
  uint16_t mcr = s.base + reg::kMcr;
  uint8_t value = pc::inb(mcr);
  pc::outb(mcr, on ? value | 0x02 : value & 0xFD);
}

}  // namespace detail

void ComPutByte(uint8_t b) {
  detail::ComState& s = State();
  if (s.tx.buffer.empty()) return;
  uint16_t next = s.tx.Next(s.tx.write);
  bool room = next != s.tx.read || detail::WaitUnits(s.tx_wait_units, [&] { return next != s.tx.read; });
  if (room) {
    s.tx.buffer[s.tx.write] = b;
    s.tx.write = next;
  }
  detail::KickTransmit();
}

void ComPutString(std::string_view text) {
  for (char c : text) ComPutByte(static_cast<uint8_t>(c));
}

namespace {

// With the far end stopped: restarts it once the ring has drained to the XON level.
[[gnu::noinline]] void ReleaseFarEnd() {
  detail::ComState& s = State();
  if (s.xoff_sent && s.rx_count <= s.xon_level) {
    s.xoff_sent = false;
    if (s.xon_hook) s.xon_hook(detail::kXon);
  }
  if (s.rts_lowered && s.open && s.rx_count <= s.xon_level) detail::SetRts(true);
}

// The byte at the read index, with the XON bookkeeping; the ring is not empty.
[[gnu::always_inline]] inline uint8_t TakeByte() {
  detail::ComState& s = State();
  uint8_t b = s.rx.buffer[s.rx.read];
  s.rx.read = s.rx.Next(s.rx.read);
  --s.rx_count;
  if (s.xoff_sent || s.rts_lowered) ReleaseFarEnd();
  return b;
}

}  // namespace

bool ComGetByte(uint8_t& ch) {
  detail::ComState& s = State();
  bool got = !s.rx.buffer.empty() && !s.rx.Empty();
  ch = got ? TakeByte() : 0;
  s.line_status &= static_cast<uint8_t>(~0x02);
  return got;
}

void ComGetByteWait(uint16_t seconds, uint16_t& w) {
  detail::ComState& s = State();
  if (s.rx.buffer.empty()) {
    w = 256;
    return;
  }
  if (s.rx.Empty()) {
    uint16_t units = static_cast<uint16_t>(seconds * 1024u);
    detail::WaitUnits(units, [&] { return !s.rx.Empty(); });
  }
  w = s.rx.Empty() ? 256 : TakeByte();
  s.line_status &= static_cast<uint8_t>(~0x02);
}

bool ComCharReady() {
  const detail::ComState& s = State();
  return !s.rx.buffer.empty() && !s.rx.Empty();
}

std::span<const uint8_t> ComReceivedRun() {
  const detail::ComState& s = State();
  if (s.rx.buffer.empty() || s.rx.Empty()) return {};
  const size_t end = s.rx.write > s.rx.read ? s.rx.write : s.rx.buffer.size();
  return {s.rx.buffer.data() + s.rx.read, end - s.rx.read};
}

void ComTakeReceived(size_t count) {
  detail::ComState& s = State();
  if (count == 0) return;
  if (s.xoff_sent || s.rts_lowered) {
    for (size_t i = 0; i < count; ++i) TakeByte();
  } else {  // nothing to release on the way: the index moves at once
    const size_t at = s.rx.read + count;
    s.rx.read = static_cast<uint16_t>(at == s.rx.buffer.size() ? 0 : at);
    s.rx_count = static_cast<int16_t>(s.rx_count - static_cast<int16_t>(count));
  }
  s.line_status &= static_cast<uint8_t>(~0x02);
}

bool ComOutputEmpty() {
  const detail::ComState& s = State();
  return s.tx.buffer.empty() || s.tx.Empty();
}

void ComPurgeInput() {
  detail::ComState& s = State();
  uint32_t t = s.speed == 0 ? 0 : 10000 / s.speed;
  if (t == 0) t = 3;
  // Bounded by one ringful: a far end that never stops sending faster than
  // one byte per t would otherwise keep the purge going for ever.
  size_t limit = std::max<size_t>(s.rx.buffer.size(), 1);
  uint8_t ch = 0;
  for (size_t i = 0; i < limit; ++i) {
    pc::Delay(t);
    if (!ComGetByte(ch)) break;
  }
}

void ComPurgeOutput() { State().tx.write = State().tx.read; }

}  // namespace serial
