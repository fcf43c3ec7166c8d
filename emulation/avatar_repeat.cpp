// AVATAR repeats: the character repeat (Ctrl-Y char count) and the pattern
// repeat (Ctrl-V Ctrl-Y length pattern count). A pattern is expanded from a
// private copy, so nothing it does can change what is being repeated; each
// top-level repeat has a work budget (bytes, pauses, replies, see
// emu_state.h) so that nested repeats, which would grow as 255^depth,
// cannot stall the terminal; and the expansion depth stays within 25 even
// when a reset inside a pattern clears the nesting count.
#include "emulation/avatar_repeat.h"

#include "emulation/avatar_interpreter.h"
#include "emulation/replies.h"
#include "emulation/window_writer.h"

namespace tolvan::emu {

void CharRepeat(const uint8_t* a) {  // char, count
  for (int i = 0; i < a[1]; ++i) {
    if (!ChargeRepeatWork(1)) return;
    WindowWriter(a[0]);
  }
}

void StartPattern(uint8_t length) {
  EmuState& s = State();
  if (length == 0) return;  // raised and lowered again: back to the ground state
  s.patternDiscard = s.nesting >= kMaxPatternNesting;
  if (!s.patternDiscard) ++s.nesting;
  s.patternLength = length;
  s.patternFilled = 0;
  s.handler = Handler::kAvtPattern;
}

namespace {

void ExpandPattern(uint8_t count) {
  EmuState& s = State();
  uint8_t pattern[kPatternBytes];
  const int length = s.patternLength;
  for (int i = 0; i < length; ++i) pattern[i] = s.pattern[static_cast<size_t>(i)];
  const uint8_t outerNesting = static_cast<uint8_t>(s.nesting > 0 ? s.nesting - 1 : 0);
  const bool outerDle = s.dleQuoting;
  if (s.expansionDepth == 0) {
    s.repeatWork = kMaxRepeatWork;
    s.repeatPause = kMaxRepeatPauseTenths;
    s.repeatReply = 0;
  }
  // After a reset inside a repeat the nesting level no longer limits the
  // depth; the expansion depth does.
  if (s.expansionDepth < kMaxPatternNesting) {
    ++s.expansionDepth;
    s.dleQuoting = false;
    for (int n = 0; n < count && s.repeatWork > 0; ++n)
      for (int i = 0; i < length; ++i) {
        if (!ChargeRepeatWork(1)) break;
        FeedByte(pattern[i]);
      }
    --s.expansionDepth;
  }
  s.nesting = outerNesting;
  s.dleQuoting = outerDle;
  s.handler = Handler::kAvtGround;
}

}  // namespace

void AvtPattern(uint8_t b) {
  EmuState& s = State();
  if (s.patternFilled < s.patternLength) {
    if (!s.patternDiscard) s.pattern[s.patternFilled] = b;
    ++s.patternFilled;
    return;
  }
  s.handler = Handler::kAvtGround;
  if (s.patternDiscard) {
    s.patternDiscard = false;
    return;
  }
  ExpandPattern(b);
}

}  // namespace tolvan::emu
