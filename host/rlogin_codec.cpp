// rlogin handshake, server answer and window-size messages.
#include "host/rlogin_codec.h"

namespace host {

void RloginCodec::Open(const std::string& local_user, const std::string& remote_user, const std::string& terminal,
                       std::vector<uint8_t>& wire) {
  answered_ = false;
  window_requested_ = false;
  auto field = [&](const std::string& text) {
    wire.insert(wire.end(), text.begin(), text.end());
    wire.push_back(0);
  };
  wire.push_back(0);
  field(local_user);
  field(remote_user);
  field(terminal);
}

void RloginCodec::Decode(const uint8_t* bytes, size_t count, std::vector<uint8_t>& data) {
  if (count == 0) return;
  if (!answered_) {
    answered_ = true;
    // NUL: accepted. Byte 1 starts the reason for a refusal, shown as text.
    if (bytes[0] == 0 || bytes[0] == 1) {
      ++bytes;
      --count;
    }
  }
  data.insert(data.end(), bytes, bytes + count);
}

void RloginCodec::Control(uint8_t byte, std::vector<uint8_t>& wire) {
  if (!(byte & kWindowRequest)) return;  // flush and flow-control modes concern a local tty only
  window_requested_ = true;
  AppendWindow(wire);
}

void RloginCodec::SetWindow(int columns, int rows, std::vector<uint8_t>& wire) {
  bool changed = columns != columns_ || rows != rows_;
  columns_ = columns;
  rows_ = rows;
  if (changed && window_requested_) AppendWindow(wire);
}

void RloginCodec::AppendWindow(std::vector<uint8_t>& wire) const {
  const int fields[4] = {rows_, columns_, 0, 0};
  wire.insert(wire.end(), {0xFF, 0xFF, 's', 's'});
  for (int v : fields) {
    wire.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    wire.push_back(static_cast<uint8_t>(v & 0xFF));
  }
}

}  // namespace host
