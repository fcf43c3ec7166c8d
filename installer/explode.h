// Explode: ZIP method 6 (imploding), as the ZIP application note defines it.
//
// Format notes:
// - Bit 1 of the member's flags selects the 8 KB dictionary (distances have
//   7 low bits sent plain instead of 6); bit 2 says a literal tree is sent.
//   With a literal tree matches are at least 3 bytes long, without it 2,
//   since a 2-byte match does not pay against two coded literals.
// - Each tree is sent as bit lengths only, run-length coded: a byte count,
//   then per byte 4 bits of length - 1 and 4 bits of repeat - 1, for the
//   values from 0 upward. The codes are Shannon-Fano codes rebuilt from
//   the lengths: entries sorted by (length, value), codes handed out from
//   the longest up as 16-bit left-aligned numbers, then bit-reversed
//   because the stream is read least significant bit first.
// - A 1 bit starts a literal (a literal-tree code or 8 plain bits); a 0 bit
//   a match: the distance's low bits plain, its high bits from the distance
//   tree, then the length from the length tree, where the largest code
//   (63) is followed by 8 more bits of length.
// - The stream has no end code: output stops at the uncompressed size, and
//   a copy that would run past it is cut there.
//
// Codes are found through a two-level lookup table on the next bits instead
// of a walk bit by bit; the table gives the code the walk would find first.
#pragma once
#include "installer/member_io.h"

namespace installer {

// kBadTree when a tree description does not give each of its values
// exactly one length, kBadCode when the data holds bits that match no code
// of a tree; kDone otherwise (including data that simply runs out).
DecodeStatus Explode(MemberIo& io);

}  // namespace installer
