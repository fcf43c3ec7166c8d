// The virtual modem's text inputs: AT command lines (and their dial
// strings, URLs included) typed byte by byte, a phone book, and rlogin
// server bytes. None may crash or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/line_io.h"
#include "host/modem_commands.h"
#include "host/modem_phonebook.h"
#include "host/rlogin_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> errors;
  const host::PhoneBook book = host::PhoneBook::Parse(text, "fuzz", errors);
  host::HayesCommands commands;
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    host::ModemRequest request = commands.Feed(data[i], out);
    if (request.call == host::ModemRequest::Call::kDial) host::ParseDialString(request.dial_string, book);
    if (out.size() > 65536) out.clear();
  }
  host::ParseDialString(text, book);
  host::ParseUserHostPort(text, 22);
  host::RloginCodec rlogin;
  std::vector<uint8_t> wire, decoded;
  rlogin.Open("me", "you", "ansi/38400", wire);
  rlogin.Decode(data, size, decoded);
  for (size_t i = 0; i < size && i < 64; ++i) rlogin.Control(data[i], wire);
  return 0;
}
