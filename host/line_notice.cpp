// The NO CARRIER line a backend delivers when its call fails or ends.
#include "host/line_notice.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace host {

namespace {

// Bounded: a far end that ends one call after another while nothing reads the line
// cannot make the notices grow without limit.
constexpr size_t kMaxPendingBytes = 1024;

void AppendShown(std::string& out, std::string_view text) {
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    } else {
      out += c;
    }
  }
}

}  // namespace

std::string NoCarrierText(std::string_view line_name, std::string_view reason) {
  std::string text = "\r\nNO CARRIER (";
  AppendShown(text, line_name);
  text += ": ";
  AppendShown(text, reason);
  text += ")\r\n";
  return text;
}

std::string ErrnoReason(int err) {
  std::string text = std::strerror(err);
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

void LineNotice::Report(std::string_view reason) {
  if (said_) return;
  said_ = true;
  std::string text = NoCarrierText(line_name_, reason);
  if (text_.size() + text.size() <= kMaxPendingBytes) text_ += text;
}

size_t LineNotice::Take(uint8_t* out, size_t max) {
  size_t n = std::min(max, text_.size());
  std::memcpy(out, text_.data(), n);
  text_.erase(0, n);
  return n;
}

}  // namespace host
