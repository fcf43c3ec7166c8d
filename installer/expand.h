// Expand: ZIP methods 2 to 5 (reducing with compression factor 1 to 4),
// as the ZIP application note defines them.
//
// Format notes:
// - The data opens with 256 follower sets, for byte values 255 down to 0:
//   a 6-bit count and that many 8-bit bytes, the bytes that most often
//   followed that value in the original. A byte is then either a 1 bit and
//   8 literal bits, or a 0 bit and a short index into the follower set of
//   the byte before it (no flag bit at all when that set is empty).
// - The bytes so decoded are a run-length and copy coding with 144 (0x90)
//   as the lead byte: 144 0 is a literal 144; 144 V [E] D copies from
//   earlier output. The low bits of V (7, 6, 5 or 4 by factor) give the
//   length less 3, extended by E when they are all ones; the high bits of V
//   and D give the distance less 1, so a factor's window is 512, 1024, 2048
//   or 4096 bytes and its longest copy L + 255 + 3.
// - The stream has no end code: output stops at the uncompressed size, and
//   a copy that would run past it is cut there.
//
// Test vector: factor 1, empty follower sets, bytes 'A' 144 3 0: writes
// "A" and then copies 6 bytes from 1 back: "AAAAAAA".
#pragma once
#include "installer/member_io.h"

namespace installer {

// factor 1..4 (the method less 1). Always kDone: damaged data only gives
// wrong bytes.
DecodeStatus Expand(MemberIo& io, int factor);

}  // namespace installer
