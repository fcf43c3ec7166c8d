// The `modem` line: a virtual Hayes modem that places its calls over TCP.
// In command mode what the terminal sends is read as AT commands (echo and
// result codes come back as received bytes); a dial runs in the background
// while the program goes on, and any character sent meanwhile abandons it.
// Once connected the line is in data mode until "+++" with the guard time
// (S12) around it, a DTR drop (by &D) or the end of the call. Carrier (DCD)
// is up exactly while a call is connected (&C0: always).
//
// How a call ends up in a result code: connected -> CONNECT <speed of the
// serial side>; refused -> BUSY; no answer within S7 seconds -> NO ANSWER;
// no network or no route -> NO DIALTONE; an unknown number or a name that
// does not resolve -> NO CARRIER; the far end hanging up -> NO CARRIER.
//
// With a CallListener the modem also answers: a TCP call that comes in
// while it is free rings (RING every six seconds, RI up for two, S1
// counting the rings) until ATA, or S0 rings with S0 > 0 and DTR up,
// answers it (CONNECT <speed>, telnet when the caller speaks it) or the
// caller hangs up. While it rings or a call is up the listening socket is
// closed, so another caller is refused as a busy line refuses.
//
// While RTS is low (the terminal's receive buffer is full, or a hang-up
// holds MCR at 0) the modem keeps its results and the call's data, and the
// socket is not read: they come once RTS is up again, nothing is lost.
#pragma once
#include <memory>
#include <string>

#include "host/call_listener.h"
#include "host/line_io.h"
#include "host/modem_commands.h"
#include "host/modem_escape.h"
#include "host/modem_phonebook.h"
#include "host/net_link.h"
#include "platform/line.h"

namespace host {

class ModemLine : public pc::LineBackend {
 public:
  enum class Mode { kCommand, kDialing, kOnline, kOnlineCommand };
  // Results, echo, and what was left of a call's data when it ended.
  static constexpr size_t kInboxBytes = NetLink::kInboxBytes + 4096;

  static constexpr uint64_t kRingPeriodMicros = 6'000'000;
  static constexpr uint64_t kRingOnMicros = 2'000'000;

  // The clock of the modem's own timers (the escape's guard time, the
  // rings): LineClockMicros, or in tests one they can move on. A call's
  // deadline is the link's, on LineClockMicros.
  using Clock = uint64_t (*)();

  explicit ModemLine(PhoneBook book, std::unique_ptr<CallListener> listener = nullptr,
                     Clock clock = LineClockMicros);

  size_t Receive(uint8_t* buffer, size_t max) override;
  void Transmit(const uint8_t* data, size_t count) override;
  void SetControl(bool dtr, bool rts) override;
  pc::ModemLines Status() const override;
  void SetFormat(const pc::LineFormat& format) override { speed_ = format.bps; }
  int PollFd() const override { return Answering() ? listener_->PollFd() : link_.PollFd(); }
  short PollEvents() const override { return Answering() ? listener_->PollEvents() : link_.PollEvents(); }
  void Service(short revents) override;
  uint64_t NextDeadline() const override;
  int DirectChildFd() const override { return mode_ == Mode::kOnline ? link_.RawSocket() : -1; }
  const char* Describe() const override { return "modem"; }
  void SetTerminalSize(int columns, int rows) override { link_.SetTerminalSize(columns, rows); }
  bool TakingSecret() const override { return mode_ == Mode::kOnline && link_.TakingSecret(); }

  Mode mode() const { return mode_; }
  const NetLink& link() const { return link_; }

 private:
  void CommandByte(uint8_t b);
  void SetControlLines(bool dtr, bool rts);
  void Dial(const std::string& dial_string);
  void EndCall(ModemResult result);
  void Say(ModemResult result);
  void Say(const std::string& text);
  uint64_t GuardMicros() const;
  void CheckCall();
  bool Answering() const { return listener_ && mode_ == Mode::kCommand; }
  void ServiceAnswering(uint64_t now);
  void UpdateAnswering();
  void Ring(uint64_t now);
  void Answer();
  void StopRinging();

  PhoneBook book_;
  std::unique_ptr<CallListener> listener_;
  Clock clock_;
  uint64_t next_ring_us_ = 0;
  uint64_t ring_on_until_us_ = 0;
  HayesCommands commands_;
  EscapeDetector escape_;
  NetLink link_;
  ByteQueue inbox_{kInboxBytes};
  Mode mode_ = Mode::kCommand;
  uint32_t speed_ = 9600;
  bool dtr_ = false;
  bool rts_ = false;
};

}  // namespace host
