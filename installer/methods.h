// The compression methods the extractor knows: for each its progress label
// and how it is unpacked.
#pragma once
#include <cstdint>
#include <string_view>

#include "installer/member_io.h"

namespace installer {

struct Method {
  std::string_view label;  // written before the member's name
  DecodeStatus (*unpack)(MemberIo& io, int argument);
  int argument;            // the reduction factor for expand
};

// nullptr for a method this extractor does not know (deflate and later).
const Method* FindMethod(uint16_t method);

}  // namespace installer
