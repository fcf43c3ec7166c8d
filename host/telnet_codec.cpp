// Telnet decoding, encoding and option negotiation.
#include "host/telnet_codec.h"

namespace host {

using namespace telnet;

TelnetCodec::TelnetCodec() {
  us_.fill(Q::kNo);
  him_.fill(Q::kNo);
}

bool TelnetCodec::AcceptRemote(uint8_t option) {
  return option == kOptBinary || option == kOptEcho || option == kOptSga;
}

bool TelnetCodec::AcceptLocal(uint8_t option) { return option == kOptBinary || option == kOptSga; }

static void Send(std::vector<uint8_t>& wire, uint8_t verb, uint8_t option) {
  wire.insert(wire.end(), {kIac, verb, option});
}

// Asks for an option (DO/WILL) unless it is already on or asked for.
void TelnetCodec::Request(uint8_t verb, uint8_t option, std::vector<uint8_t>& wire) {
  Q& q = verb == kDo ? him_[option] : us_[option];
  if (q != Q::kNo) return;
  q = Q::kWantYes;
  Send(wire, verb, option);
}

void TelnetCodec::Open(std::vector<uint8_t>& wire) {
  Request(kDo, kOptBinary, wire);
  Request(kWill, kOptBinary, wire);
  Request(kDo, kOptSga, wire);
  Request(kWill, kOptSga, wire);
  Request(kDo, kOptEcho, wire);
}

// RFC 1143 without the queue bits: this side never changes its mind while
// a request is outstanding, so they are never needed.
void TelnetCodec::Negotiate(uint8_t verb, uint8_t option, std::vector<uint8_t>& wire) {
  bool remote = verb == kWill || verb == kWont;
  bool enable = verb == kWill || verb == kDo;
  Q& q = remote ? him_[option] : us_[option];
  uint8_t yes = remote ? kDo : kWill;
  uint8_t no = remote ? kDont : kWont;
  bool acceptable = remote ? AcceptRemote(option) : AcceptLocal(option);
  switch (q) {
    case Q::kNo:
      if (!enable) return;
      if (acceptable) {
        q = Q::kYes;
        Send(wire, yes, option);
      } else {
        Send(wire, no, option);
      }
      return;
    case Q::kYes:
      if (enable) return;
      q = Q::kNo;
      Send(wire, no, option);
      return;
    case Q::kWantNo:
      q = Q::kNo;  // answered (or, for an enable, an error the RFC resolves to NO)
      return;
    case Q::kWantYes:
      q = enable ? Q::kYes : Q::kNo;
      return;
  }
}

void TelnetCodec::DataByte(uint8_t b, std::vector<uint8_t>& data) {
  if (after_cr_) {
    after_cr_ = false;
    if (b == 0) return;  // CR NUL is a bare CR
  }
  if (b == '\r' && !remote_enabled(kOptBinary)) after_cr_ = true;
  data.push_back(b);
}

void TelnetCodec::Decode(const uint8_t* in, size_t count, std::vector<uint8_t>& data,
                         std::vector<uint8_t>& wire) {
  for (size_t i = 0; i < count; ++i) {
    uint8_t b = in[i];
    switch (state_) {
      case State::kData:
        if (b == kIac)
          state_ = State::kIac;
        else
          DataByte(b, data);
        break;
      case State::kIac:
        if (b == kIac) {
          DataByte(b, data);
          state_ = State::kData;
        } else if (b >= kWill) {
          verb_ = b;
          state_ = State::kOption;
        } else if (b == kSb) {
          state_ = State::kSub;
        } else {
          state_ = State::kData;  // NOP, DM, BRK, IP, AO, AYT, EC, EL, GA, stray SE
        }
        break;
      case State::kOption:
        Negotiate(verb_, b, wire);
        state_ = State::kData;
        break;
      case State::kSub:
        if (b == kIac) state_ = State::kSubIac;
        break;
      case State::kSubIac:
        state_ = b == kSe ? State::kData : State::kSub;
        break;
    }
  }
}

void TelnetCodec::Encode(const uint8_t* in, size_t count, std::vector<uint8_t>& wire) const {
  bool binary = local_enabled(kOptBinary);
  for (size_t i = 0; i < count; ++i) {
    uint8_t b = in[i];
    wire.push_back(b);
    if (b == kIac)
      wire.push_back(kIac);
    else if (b == '\r' && !binary)
      wire.push_back(0);
  }
}

}  // namespace host
