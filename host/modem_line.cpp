// The virtual modem: command mode, dialling, data mode and the escape.
#include "host/modem_line.h"

#include <algorithm>

namespace host {

// Plays a modem between a terminal and a TCP link, with mode_ deciding what bytes mean. Transmit
// hands them to commands_ or to link_; echo and result codes queue in inbox_, which Receive
// empties before it reads the link. Service must be called repeatedly, since it is what notices
// failures, hang-ups, rings and the end of the escape pause; NextDeadline tells when time alone
// makes it due. The listener is optional, and UpdateAnswering lets it listen only in command mode
// with no caller waiting.
ModemLine::ModemLine(PhoneBook book, std::unique_ptr<CallListener> listener, Clock clock)
    : book_(std::move(book)), listener_(std::move(listener)), clock_(clock) {
  // The link is not read until SetControlLines passes on a raised RTS.
  link_.SetReading(false);
}

void ModemLine::Say(const std::string& text) {
  inbox_.Push(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void ModemLine::Say(ModemResult result) {
  std::string text;
  commands_.Result(result, speed_, text);
  Say(text);
}

// S12 counts fiftieths of a second: the default 50 gives 1,000,000 microseconds.
uint64_t ModemLine::GuardMicros() const { return uint64_t{commands_.S(sreg::kGuardTime)} * 20'000; }

size_t ModemLine::Receive(uint8_t* buffer, size_t max) {
  if (!rts_) return 0;  // results and data wait, as in a modem with RTS/CTS flow control
  size_t n = inbox_.Pop(buffer, max);
  // Link data fills just the room inbox_ leaves, so a queued CONNECT arrives before the far end's
  // first bytes. In kOnlineCommand the link is not read here.
  if (n < max && mode_ == Mode::kOnline) n += link_.Read(buffer + n, max - n);
  return n;
}

void ModemLine::Transmit(const uint8_t* data, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    // mode_ is looked at again for each byte, because a CR may complete a command line that
    // changes it.
    switch (mode_) {
      case Mode::kCommand:
      case Mode::kOnlineCommand:
        CommandByte(data[i]);
        break;
      case Mode::kDialing:
        // A character typed while the call is placed abandons it; the
        // character itself is not a command.
        EndCall(ModemResult::kNoCarrier);
        break;
      case Mode::kOnline: {
        uint64_t now = clock_();
        // The whole rest of the block gets one time stamp, so "+++" sent at once after a pause
        // counts as three escape characters, and "+++x" as none.
        for (size_t j = i; j < count; ++j) escape_.Byte(data[j], now, commands_.S(sreg::kEscapeChar), GuardMicros());
        link_.Write(data + i, count - i);
        UpdateAnswering();
        return;
      }
    }
  }
  UpdateAnswering();
}

void ModemLine::CommandByte(uint8_t b) {
  std::string out;
  ModemRequest request = commands_.Feed(b, out);
  // Queued before the request is carried out, so the echoed CR precedes any CONNECT or NO CARRIER.
  Say(out);
  if (!request.complete) return;
  // Done ahead of the call commands: in "ATH0DT555" the old call is gone and mode_ is kCommand
  // when Dial checks it. No NO CARRIER is sent for a hang-up the user asked for.
  if (request.hang_up && link_.state() != NetLink::State::kIdle) {
    link_.HangUp();
    mode_ = Mode::kCommand;
  }
  switch (request.call) {
    case ModemRequest::Call::kNone:
      return;
    case ModemRequest::Call::kAnswer:
      if (mode_ == Mode::kCommand && listener_ && listener_->HasCaller())
        Answer();
      else
        Say(ModemResult::kNoCarrier);  // nobody is calling this modem
      return;
    case ModemRequest::Call::kOnline:
      if (mode_ == Mode::kOnlineCommand && link_.state() == NetLink::State::kConnected) {
        Say(ModemResult::kConnect);
        mode_ = Mode::kOnline;
        escape_.Start(clock_());
      } else {
        Say(ModemResult::kNoCarrier);
      }
      return;
    case ModemRequest::Call::kDial:
      Dial(request.dial_string);
      return;
  }
}

void ModemLine::Dial(const std::string& dial_string) {
  if (mode_ == Mode::kOnlineCommand) {
    Say(ModemResult::kError);  // already in a call: hang up (ATH) first
    return;
  }
  DialTarget target = ParseDialString(dial_string, book_);
  if (target.kind == DialTarget::Kind::kInvalid) {
    Say(ModemResult::kError);
    return;
  }
  if (target.kind == DialTarget::Kind::kUnknownNumber) {
    Say(ModemResult::kNoCarrier);
    return;
  }
  uint64_t wait = uint64_t{commands_.S(sreg::kCarrierWait)} * 1'000'000;
  // S7 = 0 still allows the call one second.
  if (wait == 0) wait = 1'000'000;
  if (listener_ && listener_->HasCaller()) {  // going off hook to dial lets a ringing caller go
    listener_->DropCaller();
    StopRinging();
  }
  // Set before CheckCall, which reports CONNECT only for a modem that is dialling; the call may
  // already be settled when Call returns.
  mode_ = Mode::kDialing;
  link_.Call(target.target.host, target.target.port, target.mode, LineClockMicros() + wait, target.user);
  CheckCall();
}

void ModemLine::EndCall(ModemResult result) {
  link_.HangUp();
  mode_ = Mode::kCommand;
  Say(result);
}

void ModemLine::CheckCall() {
  switch (link_.state()) {
    case NetLink::State::kCalling:
    case NetLink::State::kIdle:
      return;
    case NetLink::State::kConnected:
      if (mode_ == Mode::kDialing) {
        Say(ModemResult::kConnect);
        mode_ = Mode::kOnline;
        escape_.Start(clock_());
      }
      return;
    case NetLink::State::kFailed: {
      ModemResult result = ModemResult::kNoCarrier;
      switch (link_.failure()) {
        case CallOutcome::kRefused: result = ModemResult::kBusy; break;
        case CallOutcome::kTimedOut: result = ModemResult::kNoAnswer; break;
        case CallOutcome::kUnreachable: result = ModemResult::kNoDialtone; break;
        default: break;
      }
      EndCall(result);
      return;
    }
    case NetLink::State::kDropped: {
      // What the far end sent before it hung up still reaches the terminal,
      // then NO CARRIER. A far end that answered, sent and hung up before
      // the modem looked again was still connected: CONNECT comes first.
      if (mode_ == Mode::kDialing) Say(ModemResult::kConnect);
      // Moved to inbox_ before EndCall leaves kOnline, the one mode in which Receive reads the
      // link. Reads are capped at the free space, so Push is not given more than fits.
      uint8_t buffer[4096];
      while (size_t n = link_.Read(buffer, std::min(sizeof buffer, inbox_.space()))) inbox_.Push(buffer, n);
      EndCall(ModemResult::kNoCarrier);
      return;
    }
  }
}

void ModemLine::Service(short /*revents*/) {
  // Comes first so that the checks below see the link's current state.
  link_.Service();
  if (mode_ == Mode::kOnline && escape_.Due(clock_(), GuardMicros())) {
    // Clears the count of escape characters, so the same "+++" does not fire again after ATO.
    escape_.Start(clock_());
    mode_ = Mode::kOnlineCommand;
    Say(ModemResult::kOk);
  }
  if (mode_ != Mode::kCommand) CheckCall();
  if (listener_) ServiceAnswering(clock_());
  UpdateAnswering();
}

// A caller comes in, rings, gives up or is answered.
void ModemLine::ServiceAnswering(uint64_t now) {
  if (mode_ != Mode::kCommand) return;
  if (!listener_->HasCaller()) {
    // Accept runs in the same pass, and a new caller rings at once instead of after a ring period.
    listener_->SetListening(true);
    listener_->Accept();
    if (listener_->HasCaller()) Ring(now);
    return;
  }
  if (listener_->CallerLeft()) {
    StopRinging();
    return;
  }
  if (now >= next_ring_us_) Ring(now);
}

// Listening only while the modem is free: anyone calling a busy modem is refused.
void ModemLine::UpdateAnswering() {
  if (listener_) listener_->SetListening(mode_ == Mode::kCommand && !listener_->HasCaller());
}

void ModemLine::Ring(uint64_t now) {
  Say(ModemResult::kRing);
  // Capped at 255, since one more would wrap the 8-bit register to 0.
  commands_.SetS(sreg::kRingCount, static_cast<uint8_t>(std::min(255, commands_.S(sreg::kRingCount) + 1)));
  next_ring_us_ = now + kRingPeriodMicros;
  ring_on_until_us_ = now + kRingOnMicros;
  const uint8_t rings = commands_.S(sreg::kAutoAnswer);
  // With S0 = 2 the first ring makes S1 1 and the second makes it 2 and answers; S0 = 0 leaves
  // answering to ATA. This stays last because Answer clears the ring times set above.
  if (dtr_ && rings > 0 && commands_.S(sreg::kRingCount) >= rings) Answer();
}

void ModemLine::StopRinging() {
  commands_.SetS(sreg::kRingCount, 0);
  // Zero means no time is set: NextDeadline skips it and Status shows no ring.
  next_ring_us_ = ring_on_until_us_ = 0;
}

// Needs a waiting caller and a modem in command mode, which the ways in here check first. The
// caller's descriptor passes from the listener to link_.
void ModemLine::Answer() {
  UniqueFd caller = listener_->TakeCaller();
  StopRinging();
  link_.Accept(std::move(caller), WireMode::kDetect);
  mode_ = Mode::kOnline;
  Say(ModemResult::kConnect);
  escape_.Start(clock_());
}

// 0 means nothing is pending; otherwise the earliest of the link's, the escape's and the ring's
// times.
uint64_t ModemLine::NextDeadline() const {
  uint64_t deadline = link_.NextDeadline();
  auto sooner = [&](uint64_t t) {
    if (t != 0 && (deadline == 0 || t < deadline)) deadline = t;
  };
  if (mode_ == Mode::kOnline) sooner(escape_.Deadline(GuardMicros()));
  if (listener_ && listener_->HasCaller() && mode_ == Mode::kCommand) {
    sooner(next_ring_us_);
    // An end of ring already past is left out, or it would remain the earliest time until the next
    // ring.
    if (ring_on_until_us_ > clock_()) sooner(ring_on_until_us_);
  }
  return deadline;
}

// A wrapper, so that UpdateAnswering runs whichever way SetControlLines returns.
void ModemLine::SetControl(bool dtr, bool rts) {
  SetControlLines(dtr, rts);
  UpdateAnswering();
}

void ModemLine::SetControlLines(bool dtr, bool rts) {
  rts_ = rts;
  link_.SetReading(rts);
  // Only the change from on to off counts; repeating a low DTR does nothing more.
  bool dropped = dtr_ && !dtr;
  dtr_ = dtr;
  if (!dropped) return;
  switch (commands_.dtr_mode()) {
    case 0:
      return;
    case 1:
      if (mode_ == Mode::kOnline) {
        mode_ = Mode::kOnlineCommand;
        Say(ModemResult::kOk);
      }
      return;
    case 3: {
      if (mode_ != Mode::kCommand) EndCall(ModemResult::kNoCarrier);
      // Follows EndCall so that NO CARRIER still obeys the user's V, Q and X settings. The reset
      // also puts &D back to 2 for the next drop.
      commands_.Reset();
      return;
    }
    default:
      if (mode_ != Mode::kCommand) EndCall(ModemResult::kNoCarrier);
      return;
  }
}

pc::ModemLines ModemLine::Status() const {
  pc::ModemLines lines;
  lines.dsr = true;
  lines.cts = link_.ClearToSend();
  bool connected = (mode_ == Mode::kOnline || mode_ == Mode::kOnlineCommand) &&
                   link_.state() == NetLink::State::kConnected;
  // Under &C0 DCD stays on even without a call.
  lines.dcd = connected || !commands_.dcd_follows_carrier();
  // RI is on just for the first part of a ring period, up to ring_on_until_us_.
  lines.ri = listener_ && listener_->HasCaller() && mode_ == Mode::kCommand && clock_() < ring_on_until_us_;
  return lines;
}

}  // namespace host
