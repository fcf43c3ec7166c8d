// The in-memory line.
#include "transfer/zmodem_link.h"

namespace tolvan::zmodem {

std::string MemoryLink::TakeSent() {
  std::string s;
  s.swap(sent_);
  return s;
}

void MemoryLink::Release() {
  while (!scheduled_.empty() && sent_.size() >= scheduled_.front().after) {
    Feed(scheduled_.front().bytes);
    scheduled_.pop_front();
  }
}

bool MemoryLink::CharReady() {
  if (!scheduled_.empty()) Release();
  return !input_.empty();
}

uint8_t MemoryLink::TakeByte() {
  if (++reads_ == escape_after_) escape_ = true;
  uint8_t b = input_.front();
  input_.pop_front();
  return b;
}

bool MemoryLink::WaitInput(uint64_t deadline_us) {
  Release();
  if (input_.empty() && peer_ && !in_peer_) {
    in_peer_ = true;
    peer_(*this);
    in_peer_ = false;
  }
  if (!input_.empty()) return true;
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
