// Hayes command line collection and execution.
#include "host/modem_commands.h"

#include <cctype>
#include <cstdio>

namespace host {

namespace {

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// A decimal argument at pos (none = 0); false when it is out of range.
bool Number(std::string_view line, size_t& pos, int max, int& value) {
  value = 0;
  while (pos < line.size() && std::isdigit(static_cast<unsigned char>(line[pos]))) {
    value = value * 10 + (line[pos] - '0');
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
constexpr ConnectCode kConnectCodes[] = {
    {1200, 5},    {2400, 10},   {4800, 11},   {9600, 12},   {7200, 13},   {12000, 14},
    {14400, 15},  {19200, 16},  {38400, 17},  {57600, 18},  {115200, 19}, {115000, 19},
};

constexpr uint8_t kDefaultS[sreg::kCount] = {0, 0, 43, 13, 10, 8, 2, 50, 2, 6, 14, 95, 50};

}  // namespace

void HayesCommands::Reset() {
  for (size_t i = 0; i < s_.size(); ++i) s_[i] = kDefaultS[i];
  echo_ = true;
  verbose_ = true;
  quiet_ = false;
  result_set_ = 4;
  dtr_mode_ = 2;
  dcd_follows_ = true;
}

void HayesCommands::Result(ModemResult result, uint32_t speed, std::string& out) const {
  if (quiet_) return;
  // Smaller result sets fold the newer codes into NO CARRIER.
  if ((result == ModemResult::kBusy && result_set_ < 3) ||
      (result == ModemResult::kNoDialtone && (result_set_ < 2 || result_set_ == 3)) ||
      (result == ModemResult::kNoAnswer && result_set_ < 4))
    result = ModemResult::kNoCarrier;
  bool with_speed = result == ModemResult::kConnect && result_set_ > 0 && speed > 0;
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
        return Execute(last_line_, out);
      } else if (Upper(c) != 'A') {
        collect_ = Collect::kWaitA;
      }
      return none;
    case Collect::kLine:
      break;
  }
  if (b == S(sreg::kCr)) {
    collect_ = Collect::kWaitA;
    if (overflow_) {
      Result(ModemResult::kError, 0, out);
      ModemRequest request;
      request.complete = true;
      return request;
    }
    last_line_ = line_;
    return Execute(line_, out);
  }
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
      request.call = ModemRequest::Call::kNone;
      Result(ModemResult::kError, 0, out);
      return request;
    }
  }
  if (request.call == ModemRequest::Call::kNone) Result(ModemResult::kOk, 0, out);
  return request;
}

// Runs the command at pos and moves pos past it; false for an error.
bool HayesCommands::RunCommand(std::string_view line, size_t& pos, ModemRequest& request, std::string& out) {
  char command = Upper(line[pos++]);
  int n = 0;
  if (command == '&') {
    if (pos >= line.size()) return false;
    char ext = Upper(line[pos++]);
    switch (ext) {
      case 'C':
        if (!Number(line, pos, 1, n)) return false;
        dcd_follows_ = n == 1;
        return true;
      case 'D':
        if (!Number(line, pos, 3, n)) return false;
        dtr_mode_ = n;
        return true;
      case 'F':
        if (!Number(line, pos, 0, n)) return false;
        Reset();
        return true;
      case 'K': case 'S': case 'W':
        return Number(line, pos, 9, n);
      default:
        return false;
    }
  }
  switch (command) {
    case 'A':
      request.call = ModemRequest::Call::kAnswer;
      pos = line.size();
      return true;
    case 'D':
      request.call = ModemRequest::Call::kDial;
      request.dial_string = std::string(line.substr(pos));
      pos = line.size();
      return true;
    case 'E':
      if (!Number(line, pos, 1, n)) return false;
      echo_ = n == 1;
      return true;
    case 'H':
      if (!Number(line, pos, 1, n)) return false;
      if (n == 0) request.hang_up = true;
      return true;
    case 'I':
      if (!Number(line, pos, 9, n)) return false;
      Info(kIdentification, out);
      return true;
    case 'O':
      if (!Number(line, pos, 1, n)) return false;
      request.call = ModemRequest::Call::kOnline;
      pos = line.size();
      return true;
    case 'Q':
      if (!Number(line, pos, 1, n)) return false;
      quiet_ = n == 1;
      return true;
    case 'V':
      if (!Number(line, pos, 1, n)) return false;
      verbose_ = n == 1;
      return true;
    case 'X':
      if (!Number(line, pos, 4, n)) return false;
      result_set_ = n;
      return true;
    case 'Z':
      if (!Number(line, pos, 9, n)) return false;
      Reset();
      request.hang_up = true;
      pos = line.size();  // Z ends the line, as on the modems it imitates
      return true;
    case 'S': {
      int reg = 0;
      if (!Number(line, pos, sreg::kCount - 1, reg)) return false;
      if (pos < line.size() && line[pos] == '=') {
        ++pos;
        if (!Number(line, pos, 255, n)) return false;
        s_[static_cast<size_t>(reg)] = static_cast<uint8_t>(n);
        return true;
      }
      if (pos < line.size() && line[pos] == '?') {
        ++pos;
        char text[8];
        std::snprintf(text, sizeof text, "%03u", static_cast<unsigned>(S(reg)));
        Info(text, out);
        return true;
      }
      return true;
    }
    case 'B': case 'L': case 'M': case 'N': case 'P': case 'T': case 'W': case 'Y':
      return Number(line, pos, 9, n);
    default:
      return false;
  }
}

}  // namespace host
