// The virtual modem's command processor: collects "AT" command lines typed
// in command mode, runs the settings commands itself (E, V, Q, X, S
// registers, &C, &D ...) and hands back what needs the line: hang up, dial,
// answer, go on line. It does no I/O; echo and result codes are appended to
// a string the caller delivers to the terminal.
//
// Command set: A, A/ (repeat the last line), D (rest of the line is the
// dial string), E0/1, H0/1, I, L, M, O, Q0/1, V0/1, X0..4, Z, Sn=v, Sn?,
// &C0/1, &D0..3, &F, &K, &S, &W; B, N, P, T, W, Y are accepted and ignored.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace host {

enum class ModemResult : uint8_t {
  kOk = 0,
  kConnect = 1,
  kRing = 2,
  kNoCarrier = 3,
  kError = 4,
  kNoDialtone = 6,
  kBusy = 7,
  kNoAnswer = 8,
};

// What a completed command line asks of the modem, in this order: hang up
// (H0, Z), then at most one of the call commands. When call is kNone the
// processor has already given the line's result (OK or ERROR).
struct ModemRequest {
  enum class Call { kNone, kDial, kAnswer, kOnline };
  bool complete = false;  // a command line ended with this byte
  bool hang_up = false;
  Call call = Call::kNone;
  std::string dial_string;
};

namespace sreg {
inline constexpr int kAutoAnswer = 0, kRingCount = 1, kEscapeChar = 2, kCr = 3, kLf = 4, kBackspace = 5,
                     kDialToneWait = 6, kCarrierWait = 7, kCommaPause = 8, kGuardTime = 12;
inline constexpr int kCount = 38;
}  // namespace sreg

class HayesCommands {
 public:
  static constexpr size_t kMaxLine = 255;
  static constexpr const char* kIdentification = "Tolvan virtual modem: dials host[:port] and telnet, raw, ssh and rlogin URLs over TCP";

  HayesCommands() { Reset(); }

  // Factory settings (Z, &F).
  void Reset();

  // One byte typed in command mode.
  ModemRequest Feed(uint8_t b, std::string& out);
  // A result code formatted for the current V, Q and X settings.
  void Result(ModemResult result, uint32_t speed, std::string& out) const;

  uint8_t S(int reg) const { return s_[static_cast<size_t>(reg)]; }
  void SetS(int reg, uint8_t value) { s_[static_cast<size_t>(reg)] = value; }
  bool echo() const { return echo_; }
  int dtr_mode() const { return dtr_mode_; }    // &D
  bool dcd_follows_carrier() const { return dcd_follows_; }  // &C1

 private:
  struct Command;  // one command letter and what it does (modem_commands.cpp)
  static const Command* FindCommand(char letter, bool extended);

  ModemRequest Execute(std::string_view line, std::string& out);
  bool RunCommand(std::string_view line, size_t& pos, ModemRequest& request, std::string& out);
  bool Register(std::string_view line, size_t& pos, std::string& out);
  void Info(std::string_view text, std::string& out) const;

  std::array<uint8_t, sreg::kCount> s_{};
  bool echo_ = true;
  bool verbose_ = true;
  bool quiet_ = false;
  int result_set_ = 4;  // X
  int dtr_mode_ = 2;
  bool dcd_follows_ = true;

  enum class Collect { kWaitA, kWaitT, kLine } collect_ = Collect::kWaitA;
  std::string line_;
  bool overflow_ = false;
  std::string last_line_;
};

}  // namespace host
