// The ZFILE information, local names and file times.
#include "transfer/zmodem_file_info.h"

#include <array>

#include "transfer/zmodem_protocol.h"

namespace tolvan::zmodem {
namespace {

constexpr size_t kMaxName = 255;

// Days since 1970-01-01 of a Gregorian date, and back (H. Hinnant's
// algorithms, valid far beyond the DOS range).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // falls at the year's end.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // The month term gives the days before a month counted from March: 0 for March, 31 for April, 61
  // for May.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era is 400 years or 146097 days; 719468 is the distance from 0000-03-01 to 1970-01-01,
  // which itself gives 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  // Undoes the March-based year: January and February move on to the next calendar year.
  y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
}

bool ReservedInName(uint8_t c) {
  return c < 0x20 || c == 0x7F || c == '*' || c == '?' || c == '<' || c == '>' || c == '|' || c == '"';
}

bool IsDeviceName(std::string_view upper) {
  // DOS ignores the extension of a device name, so "NUL.TXT" still means NUL. The comparison needs
  // upper case, which LocalFileName has produced by then.
  const std::string_view base = upper.substr(0, upper.find('.'));
  static constexpr std::array<std::string_view, 13> kDevices = {
      "CON", "NUL", "PRN", "AUX", "LPT1", "LPT2", "LPT3", "COM1", "COM2", "COM3", "COM4", "CLOCK$", "LPT4"};
  for (std::string_view d : kDevices)
    if (base == d) return true;
  return false;
}

}  // namespace

IncomingFile ParseFileInfo(const uint8_t* data, int count) {
  IncomingFile f;
  int i = 0;
  while (i < count && data[i] != 0 && f.raw_name.size() < kMaxName) f.raw_name += static_cast<char>(data[i++]);
  while (i < count && data[i] != 0) ++i;  // a longer name is cut
  f.name = LocalFileName(f.raw_name);
  ++i;  // the zero byte
  // Each character counts as its value minus '0', as the original reader did.
  while (i < count && data[i] != ' ' && data[i] != 0) f.size = f.size * 10 + static_cast<uint32_t>(data[i++] - '0');
  // The time is read only if a blank ends the size. Its digits are octal, and the first other
  // character ends it.
  if (i < count && data[i] == ' ') {
    ++i;
    while (i < count && data[i] >= '0' && data[i] <= '7') f.mtime = f.mtime * 8 + (data[i++] - '0');
  }
  return f;
}

std::string LocalFileName(std::string_view sent) {
  // Drive and folders sent along are dropped: "C:\X\a.txt" leaves "a.txt".
  const size_t cut = sent.find_last_of(":\\/");
  if (cut != std::string_view::npos) sent.remove_prefix(cut + 1);
  std::string name;
  for (char ch : sent) {
    auto c = static_cast<uint8_t>(ch);
    if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 'a' + 'A');
    if (ReservedInName(c)) c = '_';
    name += static_cast<char>(c);
  }
  // DOS drops trailing dots and blanks: a name of nothing else ("..", "   ")
  // names no file.
  name.erase(name.find_last_not_of(". ") + 1);
  // For a name of nothing but dots and blanks the search gives npos, and npos + 1 wraps to 0, so
  // the whole name is erased.
  if (name.empty()) return "";
  // Tested after the trimming, so "con." is caught as well. "nul.txt" becomes "_NUL.TXT".
  if (IsDeviceName(name)) name = std::string(1, '_') + name;
  return name;
}

std::string OctalTime(uint32_t seconds) {
  std::string digits;
  // The body runs at least once, so 0 still gives a digit. Other values get a leading zero: 8
  // becomes "010".
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + (seconds & 7)));
    seconds >>= 3;
  } while (seconds != 0);
  return digits == "0" ? digits : "0" + digits;
}

std::string BuildFileInfo(std::string_view name, uint32_t size, uint32_t mtime) {
  std::string info;
  for (char c : name) info += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  // Cut before the zero byte is added, so the terminator that ParseFileInfo looks for is never
  // lost.
  if (info.size() > kMaxName) info.resize(kMaxName);
  info += '\0';
  info += std::to_string(size);
  info += ' ';
  info += OctalTime(mtime);
  // Zero bytes fill the block to its fixed length, which also ends the time digits.
  info.resize(kBufferSize, '\0');
  return info;
}

void DosTimeOfUnix(uint32_t seconds, uint16_t& date, uint16_t& time) {
  int y;
  unsigned m, d;
  CivilFromDays(seconds / 86400, y, m, d);
  uint32_t rest = seconds % 86400;
  // DOS dates start in 1980, so earlier times become its first moment: 0 seconds gives date 0x0021
  // and time 0.
  if (y < 1980) {
    y = 1980, m = 1, d = 1, rest = 0;
  } else if (y > 2107) {
    y = 2107, m = 12, d = 31, rest = 86399;
  }
  date = static_cast<uint16_t>(((y - 1980) << 9) | (m << 5) | d);
  // Seconds are stored in steps of two, so an odd second is lost: 23:59:59 becomes 23:59:58.
  time = static_cast<uint16_t>(((rest / 3600) << 11) | ((rest / 60 % 60) << 5) | (rest % 60 / 2));
}

uint32_t UnixTimeOfDos(uint16_t date, uint16_t time) {
  // The fields are unpacked as DosTimeOfUnix packs them, with no time zone shift either way. Date
  // 0x0021 with time 0 gives 3652 days, or 315532800 seconds.
  const int64_t days = DaysFromCivil(1980 + (date >> 9), (date >> 5) & 15, date & 31);
  const int64_t t = days * 86400 + (time >> 11) * 3600 + ((time >> 5) & 63) * 60 + (time & 31) * 2;
  return static_cast<uint32_t>(t);
}

}  // namespace tolvan::zmodem
