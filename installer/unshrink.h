// Unshrink: ZIP method 1, the dynamic LZW of the ZIP application note.
//
// Format notes:
// - Codes start at 9 bits and are read least significant bit first. Codes
//   0..255 are the bytes, 256 is an escape, 257..8191 are strings, each a
//   previous code (its prefix) plus one byte (its suffix).
// - Escape 256 is followed by one code: 1 widens the codes by one bit (up
//   to 13), 2 runs a partial clear, which frees every string that no other
//   string extends (the leaves). Freed codes are reused lowest first, which
//   is why the table tracks free codes instead of only a next-code counter.
// - After each code, a new string (the previous string plus the first byte
//   of the current one) takes the lowest free code. A code that is not yet
//   defined can only be that code being made: the previous string plus its
//   own first byte.
// - The data simply stops: the member ends when its compressed bytes are
//   used up.
//
// Test vector: the bytes 'A' 'B' 'A' 'B' 'A' 'B' 'A' shrink to the 9-bit
// codes 'A', 'B', 257, 259: the last one is the self-extending case.
#pragma once
#include "installer/member_io.h"

namespace installer {

// Unpacks the member's data from io; returns kBadChain when a code's
// string loops or leads to a free code (damaged data), kDone otherwise.
DecodeStatus Unshrink(MemberIo& io);

}  // namespace installer
