// The telnet client's protocol machine (RFC 854, options negotiated by the
// RFC 1143 rules so that no exchange can loop). It does no I/O: network
// bytes go in and come out as user data plus the replies to send; user data
// goes in and comes out escaped for the wire.
//
// This client asks for BINARY both ways, for the server's SGA and ECHO, and
// offers its own SGA; every other option is refused. IAC is doubled out and
// undoubled in; while a direction is not binary, CR is sent as CR NUL and a
// received CR NUL is taken as CR. Subnegotiations are skipped whatever their
// length, so a hostile server cannot make it hold more than it was given.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

namespace telnet {
inline constexpr uint8_t kSe = 240, kNop = 241, kSb = 250, kWill = 251, kWont = 252, kDo = 253,
                         kDont = 254, kIac = 255;
inline constexpr uint8_t kOptBinary = 0, kOptEcho = 1, kOptSga = 3;
}  // namespace telnet

class TelnetCodec {
 public:
  TelnetCodec();

  // The negotiation this client opens with.
  void Open(std::vector<uint8_t>& wire);
  // Network bytes in: user data appended to data, negotiation replies to wire.
  void Decode(const uint8_t* in, size_t count, std::vector<uint8_t>& data, std::vector<uint8_t>& wire);
  // User data out, escaped for the wire.
  void Encode(const uint8_t* in, size_t count, std::vector<uint8_t>& wire) const;

  bool local_enabled(uint8_t option) const { return us_[option] == Q::kYes; }
  bool remote_enabled(uint8_t option) const { return him_[option] == Q::kYes; }

 private:
  enum class Q : uint8_t { kNo, kYes, kWantNo, kWantYes };
  enum class State : uint8_t { kData, kIac, kOption, kSub, kSubIac };

  static bool AcceptRemote(uint8_t option);
  static bool AcceptLocal(uint8_t option);
  void Request(uint8_t verb, uint8_t option, std::vector<uint8_t>& wire);
  void Negotiate(uint8_t verb, uint8_t option, std::vector<uint8_t>& wire);
  void DataByte(uint8_t b, std::vector<uint8_t>& data);

  std::array<Q, 256> us_{};   // options this side performs (WILL/WONT)
  std::array<Q, 256> him_{};  // options the server performs (DO/DONT)
  State state_ = State::kData;
  uint8_t verb_ = 0;
  bool after_cr_ = false;  // last data byte was a CR on a non-binary stream
};

}  // namespace host
