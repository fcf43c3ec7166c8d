// Hayes command line collection and execution.
#include "host/modem_commands.h"

#include <cctype>
#include <cstdio>

#include "host/sorted_table.h"

namespace host {

namespace {

// Turns bytes typed in command mode into finished AT command lines and runs them. Feed moves
// collect_ from A to T to the line; at CR, or at once for A/, Execute walks the line and
// RunCommand looks its letters up in two tables of actions. Settings commands change the object's
// own registers and flags, which Result, Info and later Feed calls read back. Hanging up,
// dialling, answering and going on line are just noted in the returned ModemRequest, for the
// caller to carry out.
char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// A decimal argument at pos (none = 0); false when it is out of range.
bool Number(std::string_view line, size_t& pos, int max, int& value) {
  // Without digits the value stays 0, so "ATE" means "ATE0".
  value = 0;
  while (pos < line.size() && std::isdigit(static_cast<unsigned char>(line[pos]))) {
    value = value * 10 + (line[pos] - '0');
    // Stopping above 999 keeps a long run of digits from overflowing int; the largest limit passed
    // in is 255, so no valid value is lost.
    if (value > 999) return false;
    ++pos;
  }
  return value <= max;
}

struct ResultText {
  ModemResult result;
  const char* verbose;
};
constexpr ResultText kResultTexts[] = {
    {ModemResult::kOk, "OK"},           {ModemResult::kConnect, "CONNECT"},
    {ModemResult::kRing, "RING"},       {ModemResult::kNoCarrier, "NO CARRIER"},
    {ModemResult::kError, "ERROR"},     {ModemResult::kNoDialtone, "NO DIALTONE"},
    {ModemResult::kBusy, "BUSY"},       {ModemResult::kNoAnswer, "NO ANSWER"},
};

struct ConnectCode {
  uint32_t speed;
  int code;
};
// Numeric CONNECT codes by speed. A speed without a row, such as 300, keeps the plain code 1.
constexpr ConnectCode kConnectCodes[] = {
    {1200, 5},    {2400, 10},   {4800, 11},   {9600, 12},   {7200, 13},   {12000, 14},
    {14400, 15},  {19200, 16},  {38400, 17},  {57600, 18},  {115200, 19}, {115000, 19},
};

// Sets registers 0 to 12; the rest start as zero. S12 = 50 counts fiftieths of a second, a guard
// time of one second.
constexpr uint8_t kDefaultS[sreg::kCount] = {0, 0, 43, 13, 10, 8, 2, 50, 2, 6, 14, 95, 50};

}  // namespace

void HayesCommands::Reset() {
  // collect_, line_ and last_line_ are left alone: Z and &F get here while Execute is still
  // walking a view of one of those strings, and A/ can repeat the line afterwards.
  for (size_t i = 0; i < s_.size(); ++i) s_[i] = kDefaultS[i];
  echo_ = true;
  verbose_ = true;
  quiet_ = false;
  result_set_ = 4;
  dtr_mode_ = 2;
  dcd_follows_ = true;
}

// BUSY needs X3 or X4, NO DIALTONE X2 or X4, and NO ANSWER X4. Under X3 a missing dial tone is
// therefore reported as NO CARRIER.
void HayesCommands::Result(ModemResult result, uint32_t speed, std::string& out) const {
  if (quiet_) return;
  // Smaller result sets fold the newer codes into NO CARRIER.
  if ((result == ModemResult::kBusy && result_set_ < 3) ||
      (result == ModemResult::kNoDialtone && (result_set_ < 2 || result_set_ == 3)) ||
      (result == ModemResult::kNoAnswer && result_set_ < 4))
    result = ModemResult::kNoCarrier;
  bool with_speed = result == ModemResult::kConnect && result_set_ > 0 && speed > 0;
  // With X4, CONNECT at 9600 gives CR LF "CONNECT 9600" CR LF here, but "12" and a CR under V0. CR
  // and LF are whatever S3 and S4 hold at this moment.
  if (verbose_) {
    std::string text;
    for (const ResultText& t : kResultTexts)
      if (t.result == result) text = t.verbose;
    if (with_speed) text += " " + std::to_string(speed);
    out += static_cast<char>(S(sreg::kCr));
    out += static_cast<char>(S(sreg::kLf));
    out += text;
    out += static_cast<char>(S(sreg::kCr));
    out += static_cast<char>(S(sreg::kLf));
    return;
  }
  int code = static_cast<int>(result);
  if (with_speed)
    for (const ConnectCode& c : kConnectCodes)
      if (c.speed == speed) code = c.code;
  out += std::to_string(code);
  out += static_cast<char>(S(sreg::kCr));
}

// quiet_ is not consulted, so "ATS7?" still shows its value under Q1. V0 drops just the leading CR
// LF.
void HayesCommands::Info(std::string_view text, std::string& out) const {
  if (verbose_) {
    out += static_cast<char>(S(sreg::kCr));
    out += static_cast<char>(S(sreg::kLf));
  }
  out += text;
  out += static_cast<char>(S(sreg::kCr));
  out += static_cast<char>(S(sreg::kLf));
}

ModemRequest HayesCommands::Feed(uint8_t b, std::string& out) {
  ModemRequest none;
  char c = static_cast<char>(b & 0x7F);  // command mode reads 7-bit characters
  // Echo comes before the byte is acted on, so the CR that ends "ATE0" is still echoed.
  if (echo_) out += static_cast<char>(b);
  switch (collect_) {
    case Collect::kWaitA:
      if (Upper(c) == 'A') collect_ = Collect::kWaitT;
      return none;
    case Collect::kWaitT:
      if (Upper(c) == 'T') {
        collect_ = Collect::kLine;
        line_.clear();
        overflow_ = false;
      } else if (c == '/') {
        collect_ = Collect::kWaitA;
        if (echo_) out += static_cast<char>(S(sreg::kCr));
        // A/ runs without waiting for a CR. Before any line has been entered last_line_ is empty,
        // and the answer is OK.
        return Execute(last_line_, out);
      } else if (Upper(c) != 'A') {
        // Another A does not start over but counts as the new beginning, so "AAT" still opens a
        // line.
        collect_ = Collect::kWaitA;
      }
      return none;
    case Collect::kLine:
      break;
  }
  if (b == S(sreg::kCr)) {
    collect_ = Collect::kWaitA;
    // An overlong line is not run even in part, and last_line_ keeps the line before it for A/.
    if (overflow_) {
      Result(ModemResult::kError, 0, out);
      ModemRequest request;
      request.complete = true;
      return request;
    }
    last_line_ = line_;
    return Execute(line_, out);
  }
  // Tested ahead of the control character filter, which would drop the default S5 value 8. The
  // "AT" is not held in line_, so it cannot be erased.
  if (b == S(sreg::kBackspace)) {
    if (!line_.empty()) line_.pop_back();
    return none;
  }
  if (c < ' ') return none;  // other control characters are not part of a command
  if (line_.size() >= kMaxLine)
    overflow_ = true;
  else
    line_ += c;
  return none;
}

ModemRequest HayesCommands::Execute(std::string_view line, std::string& out) {
  ModemRequest request;
  request.complete = true;
  size_t pos = 0;
  while (pos < line.size() && request.call == ModemRequest::Call::kNone) {
    if (line[pos] == ' ') {
      ++pos;
      continue;
    }
    if (!RunCommand(line, pos, request, out)) {
      // Commands ahead of the faulty one keep their effect: "ATHE5" gives ERROR with hang_up still
      // set.
      request.call = ModemRequest::Call::kNone;
      Result(ModemResult::kError, 0, out);
      return request;
    }
  }
  // A call command gets no result here, because its outcome is not known until the caller has
  // tried it.
  if (request.call == ModemRequest::Call::kNone) Result(ModemResult::kOk, 0, out);
  return request;
}

// A command letter, the largest decimal argument it takes (kOwnSyntax: it
// reads the rest of the line itself) and its action. The letters are the
// keys of two sorted tables: the basic set, and the extended set after '&'.
struct HayesCommands::Command {
  static constexpr int kOwnSyntax = -1;
  struct Line {  // the line an action runs in, at the place after its argument
    std::string_view text;
    // Refers to Execute's own position, so moving it decides where the next command starts.
    size_t& pos;
    ModemRequest& request;
    std::string& out;
    void EndLine() const { pos = text.size(); }
  };

  char key;
  int max_argument;
  // false: ERROR. None for the letters accepted and ignored (speaker,
  // pulse or tone, waits, flow control and stored profiles).
  bool (*run)(HayesCommands& modem, int n, const Line& at);
};

// Returns nullptr for a letter without a row, which RunCommand turns into ERROR.
const HayesCommands::Command* HayesCommands::FindCommand(char letter, bool extended) {
  using Line = Command::Line;
  constexpr int kOwn = Command::kOwnSyntax;
  static constexpr Command kBasic[] = {
      {'A', kOwn,
       [](HayesCommands&, int, const Line& at) {
         at.request.call = ModemRequest::Call::kAnswer;
         at.EndLine();
         return true;
       }},
      {'B', 9, nullptr},
      {'D', kOwn,
       [](HayesCommands&, int, const Line& at) {
         at.request.call = ModemRequest::Call::kDial;
         // Copied as typed, with case and blanks kept: "ATDT555" gives "T555". The copy outlives
         // line_, which the next AT clears.
         at.request.dial_string = std::string(at.text.substr(at.pos));
         at.EndLine();
         return true;
       }},
      {'E', 1, [](HayesCommands& m, int n, const Line&) { m.echo_ = n == 1; return true; }},
      {'H', 1,
       [](HayesCommands&, int n, const Line& at) {
         // H1 is accepted and does nothing.
         if (n == 0) at.request.hang_up = true;
         return true;
       }},
      {'I', 9, [](HayesCommands& m, int, const Line& at) { m.Info(kIdentification, at.out); return true; }},
      {'L', 9, nullptr},
      {'M', 9, nullptr},
      {'N', 9, nullptr},
      {'O', 1,
       [](HayesCommands&, int, const Line& at) {
         at.request.call = ModemRequest::Call::kOnline;
         at.EndLine();
         return true;
       }},
      {'P', 9, nullptr},
      {'Q', 1, [](HayesCommands& m, int n, const Line&) { m.quiet_ = n == 1; return true; }},
      {'S', kOwn, [](HayesCommands& m, int, const Line& at) { return m.Register(at.text, at.pos, at.out); }},
      {'T', 9, nullptr},
      {'V', 1, [](HayesCommands& m, int n, const Line&) { m.verbose_ = n == 1; return true; }},
      {'W', 9, nullptr},
      {'X', 4, [](HayesCommands& m, int n, const Line&) { m.result_set_ = n; return true; }},
      {'Y', 9, nullptr},
      {'Z', 9,
       [](HayesCommands& m, int, const Line& at) {
         // The reset comes before Execute reports, so the OK after "ATZ" already uses the default
         // V, Q and S3 settings.
         m.Reset();
         at.request.hang_up = true;
         at.EndLine();  // Z ends the line, as on the modems it imitates
         return true;
       }},
  };
  static constexpr Command kExtended[] = {
      {'C', 1, [](HayesCommands& m, int n, const Line&) { m.dcd_follows_ = n == 1; return true; }},
      {'D', 3, [](HayesCommands& m, int n, const Line&) { m.dtr_mode_ = n; return true; }},
      {'F', 0, [](HayesCommands& m, int, const Line&) { m.Reset(); return true; }},
      {'K', 9, nullptr},
      {'S', 9, nullptr},
      {'W', 9, nullptr},
  };
  // A new row must go in key order, or the build stops here.
  static_assert(SortedByKey(kBasic) && SortedByKey(kExtended));
  return extended ? FindByKey(kExtended, letter) : FindByKey(kBasic, letter);
}

// Runs the command at pos and moves pos past it; false for an error.
bool HayesCommands::RunCommand(std::string_view line, size_t& pos, ModemRequest& request, std::string& out) {
  bool extended = line[pos] == '&';
  // A lone "&" at the end of the line is an error.
  if (extended && ++pos >= line.size()) return false;
  const Command* command = FindCommand(Upper(line[pos++]), extended);
  if (command == nullptr) return false;
  int n = 0;
  // The limit holds for ignored letters too: "ATL3" gives OK, "ATL12" gives ERROR.
  if (command->max_argument != Command::kOwnSyntax && !Number(line, pos, command->max_argument, n)) return false;
  return command->run == nullptr || command->run(*this, n, Command::Line{line, pos, request, out});
}

// Sn=v sets register n, Sn? shows it, Sn alone is accepted.
bool HayesCommands::Register(std::string_view line, size_t& pos, std::string& out) {
  int reg = 0;
  // S and SetS do not check their index; this limit of 37 keeps it inside s_.
  if (!Number(line, pos, sreg::kCount - 1, reg)) return false;
  if (pos < line.size() && line[pos] == '=') {
    ++pos;
    int value = 0;
    // 255 is the most a register holds, so "S7=256" is an error and leaves S7 unchanged.
    if (!Number(line, pos, 255, value)) return false;
    SetS(reg, static_cast<uint8_t>(value));
  } else if (pos < line.size() && line[pos] == '?') {
    ++pos;
    char text[8];
    // Three digits with leading zeros: the default S7 shows as "050".
    std::snprintf(text, sizeof text, "%03u", static_cast<unsigned>(S(reg)));
    Info(text, out);
  }
  return true;
}

}  // namespace host
