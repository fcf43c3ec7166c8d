// The in-memory line.
#include "transfer/zmodem_link.h"

namespace tolvan::zmodem {

std::string MemoryLink::TakeSent() {
  std::string s;
  s.swap(sent_);
  return s;
}

void MemoryLink::Release() {
  // Entries go strictly in queue order: one not yet due holds back those behind it, even with a
  // smaller mark.
  while (!scheduled_.empty() && sent_.size() >= scheduled_.front().after) {
    Feed(scheduled_.front().bytes);
    scheduled_.pop_front();
  }
}

bool MemoryLink::CharReady() {
  if (!scheduled_.empty()) Release();
  return !Empty();
}

uint8_t MemoryLink::TakeByte() {
  const auto b = static_cast<uint8_t>(input_[taken_]);
  Consume(1);
  return b;
}

std::span<const uint8_t> MemoryLink::Received() {
  if (!CharReady()) return {};
  return {reinterpret_cast<const uint8_t*>(input_.data()) + taken_, input_.size() - taken_};
}

void MemoryLink::Consume(size_t count) {
  // Fires only on the read that crosses the mark: with a mark of 10 and 8 bytes read, taking 5
  // sets it, and later reads at 13 and beyond cannot.
  if (reads_ < escape_after_ && reads_ + count >= escape_after_) escape_ = true;
  reads_ += count;
  taken_ += count;
  if (Empty()) {
    input_.clear();
    taken_ = 0;
  }
}

bool MemoryLink::WaitInput(uint64_t deadline_us) {
  Release();
  // The flag keeps a peer that itself waits for input from being called again inside its own call.
  if (Empty() && peer_ && !in_peer_) {
    in_peer_ = true;
    peer_(*this);
    in_peer_ = false;
  }
  if (!Empty()) return true;
  // Jumps straight to the deadline, but never back when it has already passed.
  if (now_us_ < deadline_us) now_us_ = deadline_us;
  return false;
}

bool MemoryLink::KeyWaiting() { return escape_; }

bool MemoryLink::EscapePressed() {
  bool was = escape_;
  escape_ = false;
  return was;
}

}  // namespace tolvan::zmodem
