// The ZFILE information subpacket both ways, the rules that turn a sender's
// file name into a safe local one, and the conversions between the
// protocol's modification time (seconds since 1970-01-01 00:00, no time
// zone) and DOS file dates and times.
//
// Format notes: the subpacket holds the name, a zero byte, the size in
// decimal, a space, the modification time in octal, and further fields
// this system neither reads nor writes (mode, serial number, files and
// bytes left).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace tolvan::zmodem {

struct IncomingFile {
  std::string raw_name;  // as sent, up to the zero byte (at most 255)
  std::string name;      // the local name; empty when none can be made
  uint32_t size = 0;
  uint32_t mtime = 0;    // 0: the header carries no time
};

// Reads the first count bytes of a ZFILE subpacket.
IncomingFile ParseFileInfo(const uint8_t* data, int count);

// The local name for a sender's name: its final component (after the last
// ":", "\" or "/"), upper-cased; control characters and the characters DOS
// refuses in names become "_"; a DOS device name (CON, NUL, PRN, AUX,
// LPT1-3, COM1-4, with any extension) gets "_" in front; trailing dots and
// blanks are dropped, as DOS drops them. Empty when nothing usable is left
// (an empty component, "." or "..", blanks only).
std::string LocalFileName(std::string_view sent);

// The information subpacket for a file: lower-cased name, zero byte, size,
// space, "0" and the modification time in octal ("0" alone for 0); the rest
// of the 1024 bytes are zero.
std::string BuildFileInfo(std::string_view name, uint32_t size, uint32_t mtime);
std::string OctalTime(uint32_t seconds);

// DOS packed date ((year-1980)<<9 | month<<5 | day) and time (h<<11 | m<<5
// | s/2). Times before 1980 or after 2107 are clamped to the DOS range.
void DosTimeOfUnix(uint32_t seconds, uint16_t& date, uint16_t& time);
uint32_t UnixTimeOfDos(uint16_t date, uint16_t time);

}  // namespace tolvan::zmodem
