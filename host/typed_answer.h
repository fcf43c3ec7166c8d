// An answer typed at a question a line asks itself (a host key to accept, a
// password): bytes from the terminal are edited into a line (backspace or
// DEL rub out, Ctrl-U starts again) until CR or LF. What was typed before
// the question was asked is discarded, as a terminal's input is flushed
// before a password prompt (a modem init string never answers it). Echo
// is optional; a secret answer is never echoed, and its bytes are wiped
// from memory when it is cleared.
#pragma once
#include <string>

#include "host/line_io.h"

namespace host {

class TypedAnswer {
 public:
  static constexpr size_t kMaxBytes = 1024;

  TypedAnswer() { text_.reserve(kMaxBytes); }
  ~TypedAnswer() { Clear(); }
  TypedAnswer(const TypedAnswer&) = delete;
  TypedAnswer& operator=(const TypedAnswer&) = delete;

  // A new question; echo says whether what is typed is shown. Bytes already
  // in typed are dropped.
  void Start(bool echo, ByteQueue& typed);
  // Takes typed bytes up to the end of the answer; echo (and the new line
  // that ends it) goes to shown. True once the answer is complete.
  bool Take(ByteQueue& typed, ByteQueue& shown);

  bool secret() const { return active_ && !echo_; }
  const std::string& text() const { return text_; }
  // Overwrites and forgets the answer.
  void Clear();

 private:
  std::string text_;
  bool echo_ = true;
  bool active_ = false;
  bool after_cr_ = false;
};

}  // namespace host
