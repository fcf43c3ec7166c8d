// The help page (see help_scroller.h).
#include "viewer/help_scroller.h"

namespace qs {
namespace {

// Serves a fixed table of texts as the lines of a scrolling view. The table must hold exactly
// kHelpLineCount strings: one too many does not compile, and one too few leaves a null pointer
// that GetLine would turn into a string.
constexpr const char* kHelpLines[kHelpLineCount] = {
    "",
    "       Pagelook 2.10 help screen",
    "",
    "",
    "       F          Find text",
    "       C          Case-sensitive find",
    "       N          Find next",
    "       A          Automatic Scroll",
    "       0..9       Change scrolling speed",
    "       PgUp/PgDn   Page up and down",
    "       Home        Top of file",
    "       End         Bottom of file",
    "       Up arrow    Scroll up",
    "       Down arrow  Scroll down",
    "       Right arrow Scroll right",
    "       Left arrow  Scroll Left",
    "       Ctrl-Right  Scroll 8 chars right",
    "       Ctrl-Left   Scroll 8 chars left",
    "       ESCape      Exit to DOS",
    "",
    "       ESCape returns to the file",
};

}  // namespace

HelpScroller::HelpScroller(int left_, int top_, int right_, int bottom_)
    : TextScroller(left_, top_, right_, bottom_) {
  lineCount = kHelpLineCount;
}

std::string HelpScroller::GetLine(int32_t n) {
  if (n < 1 || n > kHelpLineCount) return {};
  return kHelpLines[n - 1];
}

}  // namespace qs
