// Method table: 0 stored, 1 shrunk, 2..5 reduced (factor 1..4), 6 imploded.
#include "installer/methods.h"

#include "installer/expand.h"
#include "installer/explode.h"
#include "installer/unshrink.h"

namespace installer {
namespace {

// Maps a ZIP method number to its label and unpacker. The wrappers give every decoder one
// signature, so a caller can run whichever row FindMethod returns with that row's argument.
DecodeStatus Copy(MemberIo& io, int) {
  io.CopyRest();
  return DecodeStatus::kDone;
}
DecodeStatus RunUnshrink(MemberIo& io, int) { return Unshrink(io); }
DecodeStatus RunExpand(MemberIo& io, int factor) { return Expand(io, factor); }
DecodeStatus RunExplode(MemberIo& io, int) { return Explode(io); }

// The index is the method number, so row order matters: method 4 finds the fifth row, factor 3.
constexpr Method kMethods[] = {
    {" Extracting: ", Copy, 0},       {"UnShrinking: ", RunUnshrink, 0},
    {"  Expanding: ", RunExpand, 1},  {"  Expanding: ", RunExpand, 2},
    {"  Expanding: ", RunExpand, 3},  {"  Expanding: ", RunExpand, 4},
    {" Exploding: ", RunExplode, 0},
};

}  // namespace

const Method* FindMethod(uint16_t method) {
  return method < std::size(kMethods) ? &kMethods[method] : nullptr;
}

}  // namespace installer
