// The usage log: the call in progress, the number a typed dial command
// names, and writing the line.
#include "session/usage_log.h"

#include <cctype>
#include <cstdio>

#include "config/setup_file.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "serial/com_driver.h"
#include "transfer/xport.h"

namespace tolvan {
namespace {

// Turns changes of the carrier into one log line per call. WatchCarrier compares the carrier with
// the up flag in g_usage and starts or ends a call when the two differ. StartCall takes the name
// that NoteDialed or a typed dial command left there, so a name noted after it goes to the
// following call. EndCall subtracts the clock and traffic readings of the start from those of the
// end, collects the transfers, and has UsageLine format what Append writes.
constexpr size_t kTypedLineMax = 60;

// The call and its two start readings mean something only while up is true; typed fills only while
// it is false.
struct UsageLog {
  bool up = false;
  CallRecord call;
  int64_t start_seconds = 0;
  serial::ComTraffic start_traffic;
  std::string next_name;  // for the next call to come up
  std::string typed;      // the command line being typed while no call is up
  bool failure_noted = false;
};
UsageLog g_usage;

// A machine reset: no call and no number noted.
void ForgetUsage() { g_usage = UsageLog{}; }
// The initializer exists for its side effect: it registers ForgetUsage during static
// initialization, after g_usage is built. A call that is up at a reset gets no line, since EndCall
// then finds up false.
const bool g_hooked = (pc::AtMachineReset(ForgetUsage), true);

// Days since 1970-01-01 of a civil date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Now, as DOS tells it, into the record's date and time fields; returns
// the same moment in seconds.
int64_t Now(CallRecord* into = nullptr) {
  uint16_t year = 0;
  uint8_t month = 0, day = 0, weekday = 0, hour = 0, minute = 0, second = 0, hundredths = 0;
  pc::dos::GetDate(year, month, day, weekday);
  pc::dos::GetTime(hour, minute, second, hundredths);
  if (into) {
    into->year = year;
    into->month = month;
    into->day = day;
    into->hour = hour;
    into->minute = minute;
    into->second = second;
  }
  return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

serial::ComTraffic Traffic() {
  const serial::ComTraffic a = serial::ComLineTraffic(), b = XPortLineTraffic();
  return {a.received + b.received, a.sent + b.sent};
}

bool Append(const std::string& path, const std::string& line) {
  if (path.empty()) return false;
  pc::rt::TextFile file;
  file.Assign(path);
  if ((pc::rt::FileExists(path) ? file.Append() : file.Rewrite()) != 0) return false;
  // The result is kept first so that the file is closed even when the write failed.
  const bool written = file.WriteLn(line) == 0;
  return file.Close() == 0 && written;
}

void StartCall() {
  UsageLog& u = g_usage;
  u.up = true;
  u.call = CallRecord{};
  u.start_seconds = Now(&u.call);
  u.call.name = u.next_name.empty() ? "-" : u.next_name;
  u.next_name.clear();
  u.typed.clear();
  u.start_traffic = Traffic();
  size_t ignored = 0;
  TakeTransferRecords(ignored);  // transfers made before the call are not its own
  // Lets a call still up at program end reach EndCall; EndCall takes the hook out again, so each
  // call adds it once.
  pc::AddExitProc(EndUsageLog);
}

void EndCall() {
  UsageLog& u = g_usage;
  if (!u.up) return;
  u.up = false;
  pc::RemoveExitProc(EndUsageLog);
  const int64_t elapsed = Now() - u.start_seconds;
  // A clock set back during the call would give a negative span, which is logged as 0 rather than
  // wrapping to a huge unsigned number.
  u.call.seconds = elapsed > 0 ? static_cast<uint32_t>(elapsed) : 0;
  const serial::ComTraffic end = Traffic();
  u.call.received = end.received - u.start_traffic.received;
  u.call.sent = end.sent - u.start_traffic.sent;
  u.call.files = TakeTransferRecords(u.call.more_files);
  const SetupRecord& s = Settings().main;
  // The setting is read at hang-up, so switching the log on during a call still logs that call.
  if (s.DefaultUsageLog != 1) return;
  const std::string path = s.UsageLogFile.str();
  if (Append(path, UsageLine(u.call)) || u.failure_noted) return;
  // Said once, when the program ends: a box at every hang-up would stand in
  // the way of what the line shows then.
  u.failure_noted = true;
  char when[16];
  std::snprintf(when, sizeof when, "%02u:%02u:%02u", u.call.hour, u.call.minute, u.call.second);
  pc::rt::NoteAtExit("TOLVAN: the usage log " + (path.empty() ? std::string("(no file name set)") : path) +
                     " cannot be written; the calls from the one at " + when + " on are not in it.");
}

// Blanks are dropped and letters raised before the test, so "atdt 555 1234" becomes "ATDT5551234"
// and names the call "5551234". One T or P after ATD is removed; a bare "ATD" leaves the earlier
// name standing.
void TypedLineEnded() {
  std::string line;
  for (char c : g_usage.typed)
    if (c != ' ') line += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  g_usage.typed.clear();
  if (line.rfind("ATD", 0) != 0) return;
  std::string number = line.substr(3);
  if (!number.empty() && (number[0] == 'T' || number[0] == 'P')) number.erase(0, 1);
  if (!number.empty()) g_usage.next_name = number;
}

}  // namespace

std::string UsageLine(const CallRecord& c) {
  char when[32], duration[24];
  std::snprintf(when, sizeof when, "%04u-%02u-%02u %02u:%02u:%02u", c.year, c.month, c.day, c.hour,
                c.minute, c.second);
  std::snprintf(duration, sizeof duration, "%u:%02u:%02u", c.seconds / 3600, c.seconds / 60 % 60,
                c.seconds % 60);
  std::string line = std::string(when) + " | " + c.name + " | " + duration + " | received " +
                     std::to_string(c.received) + " | sent " + std::to_string(c.sent) + " | ";
  if (c.files.empty()) line += "no files";
  for (size_t i = 0; i < c.files.size(); ++i) {
    const TransferRecord& f = c.files[i];
    if (i > 0) line += ", ";
    line += f.protocol + (f.download ? " download " : " upload ") + (f.file.empty() ? "" : f.file + " ") + f.result;
  }
  if (c.more_files > 0) line += ", and " + std::to_string(c.more_files) + " more";
  return line;
}

void NoteDialed(std::string_view name) { g_usage.next_name = std::string(name); }

void NoteSent(uint8_t c) {
  UsageLog& u = g_usage;
  if (u.up) return;
  if (c == '\r') {
    TypedLineEnded();
  } else if (c == 8) {
    // Backspace edits the copy as well, so a corrected number is noted as corrected.
    if (!u.typed.empty()) u.typed.pop_back();
  } else if (c >= ' ' && u.typed.size() < kTypedLineMax) {
    u.typed += static_cast<char>(c);
  }
}

void NoteSent(std::string_view bytes) {
  for (char c : bytes) NoteSent(static_cast<uint8_t>(c));
}

void WatchCarrier() {
  const bool carrier = serial::ComCarrier();
  if (carrier && !g_usage.up) StartCall();
  else if (!carrier && g_usage.up) EndCall();
}

void EndUsageLog() { EndCall(); }

bool CallUp() { return g_usage.up; }


}  // namespace tolvan
