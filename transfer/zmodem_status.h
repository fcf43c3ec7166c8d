// The ZModem status window: the frame, the fixed labels, the field writers
// and the names of the frame types. Everything is drawn only while the
// session's display flag is on.
//
// Coordinates are those of the write window (columns 9..71, rows 6..17 of
// the screen). Numbers and frame names are written over a blank field of
// fixed width, so a shorter value never leaves digits of a longer one.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "transfer/zmodem_session.h"

namespace tolvan::zmodem {

// The name shown in "Last frame" for a header type or read result; codes
// outside -3..20 show as "Unknown  ".
std::string_view FrameName(int code);
// size x 10 / speed / 60 minutes with two decimals; "0.00" for no size or
// no speed.
std::string MinutesText(uint32_t bytes, uint32_t speed);
// Blocks of 1024 bytes, a last partial one counted.
uint32_t BlockCount(uint32_t bytes);
// A rate in characters per second, right-aligned in 4, with " cps".
std::string RateText(uint32_t rate);

void ZDrawWindow(ZSession& s);
void ZShowStatus(ZSession& s, std::string_view text);
void ZShowFrame(ZSession& s, int code);
void ZShowErrors(ZSession& s);
void ZShowBlockCheck(ZSession& s, bool crc32);
void ZShowName(ZSession& s, std::string_view name);
// File size and total blocks.
void ZShowSize(ZSession& s, uint32_t size);
// Estimated transfer time for the whole file.
void ZShowEstimate(ZSession& s, uint32_t size);
// Position, current block and the nominal time for the position.
void ZShowProgress(ZSession& s, uint32_t position);

}  // namespace tolvan::zmodem
