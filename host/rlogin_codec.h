// The client side of the rlogin protocol, without I/O. The call opens with
// NUL, the local user, the remote user and "terminal/speed", each ended by
// NUL; the server answers with one NUL (or byte 1 and an error text), then
// the data flows as it is, 8-bit clean. The server's control bytes come as
// TCP urgent data: 0x80 asks for the window size, answered with FF FF 's' 's'
// and rows, columns, x and y pixels as 16-bit numbers, most significant
// byte first; once asked, every later change of size is sent as well.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace host {

class RloginCodec {
 public:
  static constexpr uint8_t kWindowRequest = 0x80;

  // The handshake, appended to wire.
  void Open(const std::string& local_user, const std::string& remote_user, const std::string& terminal,
            std::vector<uint8_t>& wire);
  // Bytes received in band: the server's answer to the handshake is taken
  // off, the rest appended to data.
  void Decode(const uint8_t* bytes, size_t count, std::vector<uint8_t>& data);
  // One urgent control byte from the server; a reply may go to wire.
  void Control(uint8_t byte, std::vector<uint8_t>& wire);
  // The terminal's size now; sent when the server has asked for it.
  void SetWindow(int columns, int rows, std::vector<uint8_t>& wire);


 private:
  void AppendWindow(std::vector<uint8_t>& wire) const;

  bool answered_ = false;
  bool window_requested_ = false;
  int columns_ = 80;
  int rows_ = 25;
};

}  // namespace host
