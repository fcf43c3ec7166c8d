// The in-memory line.
#include "transfer/zmodem_link.h"

namespace tolvan::zmodem {

std::string MemoryLink::TakeSent() {
  std::string s;
  s.swap(sent_);
  return s;
}

bool MemoryLink::CharReady() { return !input_.empty(); }

uint8_t MemoryLink::TakeByte() {
  uint8_t b = input_.front();
  input_.pop_front();
  return b;
}

bool MemoryLink::WaitInput(uint64_t deadline_us) {
  if (input_.empty() && peer_ && !in_peer_) {
    in_peer_ = true;
    peer_(*this);
    in_peer_ = false;
  }
  if (!input_.empty()) return true;
  if (now_us_ < deadline_us) now_us_ = deadline_us;
  return false;
}

bool MemoryLink::EscapePressed() {
  bool was = escape_;
  escape_ = false;
  return was;
}

}  // namespace tolvan::zmodem
