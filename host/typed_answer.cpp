// Line editing for answers typed at a line's own questions.
#include "host/typed_answer.h"

#include <string.h>

namespace host {

namespace {
void Show(ByteQueue& shown, const char* text) {
  shown.Push(reinterpret_cast<const uint8_t*>(text), strlen(text));
}
}  // namespace

void TypedAnswer::Start(bool echo, ByteQueue& typed) {
  Clear();
  typed.clear();
  after_cr_ = false;
  echo_ = echo;
  active_ = true;
}

void TypedAnswer::Clear() {
  // The buffer was reserved once, so no earlier copy of it is left behind.
  explicit_bzero(text_.data(), text_.size());
  text_.clear();
  active_ = false;
}

bool TypedAnswer::Take(ByteQueue& typed, ByteQueue& shown) {
  uint8_t b = 0;
  while (active_ && typed.Pop(&b, 1) == 1) {
    const bool after_cr = after_cr_;
    after_cr_ = b == '\r';
    if (b == '\n' && after_cr) continue;  // CR LF ends one answer, not two
    if (b == '\r' || b == '\n') {
      if (b == '\r' && !typed.empty() && *typed.Front().first == '\n') typed.Drop(1);
      Show(shown, "\r\n");
      active_ = false;
      b = 0;
      return true;
    }
    if (b == 8 || b == 127) {
      if (!text_.empty()) {
        text_.back() = '\0';
        text_.pop_back();
        if (echo_) Show(shown, "\b \b");
      }
    } else if (b == 21) {  // Ctrl-U
      if (echo_)
        for (size_t i = 0; i < text_.size(); ++i) Show(shown, "\b \b");
      explicit_bzero(text_.data(), text_.size());
      text_.clear();
    } else if (b >= ' ' && text_.size() < kMaxBytes) {
      text_ += static_cast<char>(b);
      if (echo_) shown.PushByte(b);
    }
  }
  b = 0;
  return false;
}

}  // namespace host
