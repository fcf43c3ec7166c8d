// Shrink: the packing side of ZIP method 1, for building the package's own
// archive. LZW with 9- to 13-bit codes (code 256 then 1 widens them before
// the first code that needs more bits) and partial clears.
//
// Unshrinkers expect a partial clear (code 256 then 2) when the string
// table is full, so this packer sends one exactly then: the code that takes
// the last free entry is followed by a single-byte code and the clear. A
// single byte is never freed, so the entry the unshrinker makes after the
// clear (that byte plus the next) always extends a string that exists.
// The packer keeps its own copy of the unshrinker's table (prefix and
// suffix per code, lowest free code taken next) so that both stay equal.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace installer {

std::vector<uint8_t> Shrink(const uint8_t* data, size_t size);

}  // namespace installer
