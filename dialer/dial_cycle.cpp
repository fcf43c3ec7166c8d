// The dial cycle and its screen: the dial box, the clock-driven dial time,
// redialing, the dial keys and the change-dial-time box.
#include "dialer/dial_cycle.h"

#include "dialer/dialer_state.h"
#include "platform/cpu.h"
#include "platform/machine.h"
#include "serial/com_driver.h"
#include "ui/form.h"
#include "ui/keys.h"
#include "ui/saved_screen.h"
#include "ui/screen.h"
#include "ui/system.h"

namespace dialer {
namespace {

constexpr uint8_t kLabelAttr = 30, kValueAttr = 31;
constexpr uint8_t kChangeBoxAttr = 78, kChangeValueAttr = 79;
// Polls for the modem's reply to the previous attempt, each waiting up to
// a millisecond for a byte.
constexpr int kReplyPolls = 1000;

DialerState g_dialer;
// Registered during static initialisation, after g_dialer above is constructed; the comma
// expression yields true just to give the constant a value.
const bool g_hooked = (pc::AtMachineReset(ResetDialerState), true);

void SendDial(const DialEntry& entry) {
  serial::ComPutString(g_dialer.setup.DialPrefix.str() + entry.Number.str() + "\r");
}

void SendHangUp() { serial::ComPutString(g_dialer.setup.HangUpString.str() + "\r"); }

// The attempt starts counting its seconds from now.
void StartAttemptClock() {
  g_dialer.seconds = 0;
  g_dialer.last_time = ui::TimeText();
}

// Queue positions count from 1, so a queue of 3 runs 1, 2, 3, 1. A position past the end also
// wraps to 1.
uint16_t NextPosition(uint16_t position) {
  return position >= g_dialer.queue_length ? 1 : static_cast<uint16_t>(position + 1);
}

}  // namespace

DialerState& Dialer() { return g_dialer; }
void ResetDialerState() { g_dialer = DialerState{}; }

void AppendReceived(std::string& received, uint8_t ch) {
  if (received.size() < kMaxReceived) received.push_back(static_cast<char>(ch));
}

bool NoConnectSeen(std::string_view received, const tolvan::SetupRecord& setup) {
  const std::string text = ui::CaseMap(received);
  // The whole text gathered so far is searched, so a reply that arrives byte by byte is found once
  // its last character is in.
  for (const auto& s : setup.NoConnectStrings)
    if (text.find(ui::CaseMap(s.str())) != std::string::npos) return true;
  return false;
}

int ParityNumber(char letter) {
  switch (letter) {
    case 'N': return 1;
    case 'E': return 2;
    case 'O': return 3;
    case 'M': return 4;
    case 'S': return 5;
    default: return 0;
  }
}

// MakeEntry's default settings give "9600,1,8,1,1,N"; the closing N is fixed and is not the
// parity. An empty parity gives 0 here, while SetLineFor takes it as 'N'.
std::string LineSettingsText(const DialEntry& e) {
  const std::string parity = e.Parity.str();
  return std::to_string(e.Baud.get()) + "," +
         std::to_string(ParityNumber(parity.empty() ? '\0' : parity[0])) + "," +
         std::to_string(e.DataBits) + "," + std::to_string(e.StopBits) + "," +
         std::to_string(e.Clicker) + ",N";
}

void SetLineFor(const DialEntry& e) {
  const std::string parity = e.Parity.str();
  // The open port keeps its number for the whole run, even when the setup
  // has since named another one.
  const uint16_t port = serial::ComIsOpen() ? serial::ComCurrentPort() : g_dialer.setup.ComPort;
  serial::ComSetLine(port, e.Baud.get(), parity.empty() ? 'N' : parity[0], e.DataBits, e.StopBits);
}

size_t CollectQueue() {
  DialerState& d = g_dialer;
  d.queue_length = 0;
  // List items count from 1 and records from 0: tagged items 2 and 5 queue records 1 and 4.
  for (size_t i = 1; i <= d.list.Count() && d.queue_length < kMaxQueue; ++i)
    if (d.list.Tagged(i)) d.queue[d.queue_length++] = static_cast<uint32_t>(i - 1);
  return d.queue_length;
}

void DialOne(uint32_t record) {
  DialerState& d = g_dialer;
  d.current = ReadEntry(record);
  d.attempt = 1;
  // Cleared so that an Esc kept from an earlier dial does not end this one on its first pass.
  d.last_key = 0;
  d.dialed = true;
  ui::KeySetPressedHook(DialKeyHandler);

  ui::ScreenWriteAt(17, 7, kLabelAttr, "     Dialing: ");
  ui::ScreenWriteAt(31, 7, kValueAttr, d.current.Name.str());
  ui::ScreenWriteAt(17, 9, kLabelAttr, "  Start Time: ");
  ui::ScreenWriteAt(31, 9, kValueAttr, ui::TimeText());
  ui::ScreenWriteAt(17, 10, kLabelAttr, "Current Time: ");
  ui::ScreenWriteAt(17, 11, kLabelAttr, "Attempt #: ");
  ui::ScreenWriteAt(27, 11, kValueAttr, std::to_string(d.attempt));
  ui::ScreenWriteAt(17, 13, kValueAttr, "Space to Recycle, 'C' to Change Dial Time ");

  SetLineFor(d.current);
  // What the modem said before (the end of an earlier attempt) must not end this one.
  serial::ComPurgeInput();
  SendDial(d.current);
  d.received.clear();
  StartAttemptClock();

  for (;;) {
    ui::ScreenWriteAt(27, 11, kValueAttr, std::to_string(d.attempt));
    const std::string now = ui::TimeText();
    ui::ScreenWriteAt(31, 10, kValueAttr, now);
    // Each change of the clock text counts as one second, however many passes the loop makes in
    // between.
    if (now != d.last_time) {
      ++d.seconds;
      d.last_time = now;
    }
    uint8_t ch = 0;
    if (serial::ComGetByte(ch)) AppendReceived(d.received, ch);
    // A zero result leaves last_key alone, so an Esc is still there for the test below and for
    // DialTagged after the return.
    if (const int key = ui::KeyWaitInput(1)) d.last_key = key;
    const int dial_time = d.setup.DialTime.get();
    // A dial time of 0 or less never runs out; with 30, the thirtieth counted second calls Redial.
    if (dial_time > 0 && d.seconds >= static_cast<uint32_t>(dial_time)) Redial(true);
    if (d.last_key == ui::key::kEsc || serial::ComCarrier() || NoConnectSeen(d.received, d.setup))
      break;
  }
}

void DialTagged() {
  DialerState& d = g_dialer;
  if (d.queue_length == 0) return;
  d.queue_position = 1;
  for (;;) {
    DialOne(d.queue[d.queue_position - 1]);
    // Steps on from wherever Redial left the position: in a queue of 3, a dial time that runs out
    // on 1 and a no-connect reply on 2 make 3 the next.
    d.queue_position = NextPosition(d.queue_position);
    if (d.last_key == ui::key::kEsc || serial::ComCarrier()) return;
  }
}

void Redial(bool abandon) {
  DialerState& d = g_dialer;
  if (serial::ComCarrier()) return;  // connected meanwhile: the dial loop ends
  if (abandon) serial::ComPutByte('\r');  // a character cancels a dial in progress
  // No wait at all when the reply is already in; a silent modem is given up on after about a
  // second.
  for (int i = 0; i < kReplyPolls && !NoConnectSeen(d.received, d.setup); ++i) {
    uint8_t ch = 0;
    if (serial::ComGetByte(ch)) AppendReceived(d.received, ch);
    else pc::HaltFor(1000);
  }
  // Drops what is left of the old reply, which would otherwise be read as part of the new
  // attempt's.
  serial::ComPurgeInput();
  ++d.attempt;
  d.received.clear();
  SetLineFor(d.current);
  if (d.queue_length > 0) {
    d.queue_position = NextPosition(d.queue_position);
    d.current = ReadEntry(d.queue[d.queue_position - 1]);
    d.attempt = 1;
    // Padded to the 30 characters a Name can hold, so that a shorter name covers the rest of a
    // longer one.
    ui::ScreenWriteAt(31, 7, kValueAttr, ui::PadText(d.current.Name.str(), 30));
    ui::ScreenWriteAt(31, 9, kValueAttr, ui::TimeText());
    ui::ScreenWriteAt(17, 11, kLabelAttr, "Attempt #: ");
    ui::ScreenWriteAt(27, 11, kValueAttr, ui::PadText(std::to_string(d.attempt), 10));
    SetLineFor(d.current);
  }
  SendDial(d.current);
  StartAttemptClock();
}

void ChangeDialTime() {
  DialerState& d = g_dialer;
  ui::SavedScreen saved;
  saved.Save();
  ui::ScreenShadowBox(25, 9, 55, 14, kChangeBoxAttr, 1);
  ui::ScreenWriteAt(27, 11, kChangeBoxAttr, "Current Dial Time is: ");
  ui::ScreenWriteAt(49, 11, kChangeValueAttr, std::to_string(d.setup.DialTime.get()));
  SendHangUp();
  ui::Form form;
  ui::NumberField& field = form.AddNumber(49, 12, 3, 1, 999, "Change Time To:", 0, 1);
  field.SetValue(d.setup.DialTime.get());
  form.AddEndKey(ui::key::kEnter, 3);
  // Enter is the key registered with 3; any other result leaves the dial time as it was.
  if (form.Run() == 3) d.setup.DialTime.set(static_cast<int16_t>(field.Value()));
  saved.Restore();
}

void DialKeyHandler(int code) {
  DialerState& d = g_dialer;
  if (code == ui::key::kSpace) {
    // The hang-up string goes out first, so Redial is called without its own cancelling character.
    SendHangUp();
    Redial(false);
  } else if (code == 'c' || code == 'C') {
    // At position 1 of a queue of 3, the step back below gives 3 and Redial's step forward returns
    // to 1.
    ChangeDialTime();
    // Redial moves on in the queue: step back so the same entry is dialed again.
    if (d.queue_length > 0)
      d.queue_position = d.queue_position <= 1 ? d.queue_length
                                               : static_cast<uint16_t>(d.queue_position - 1);
    Redial(false);
  }
}

}  // namespace dialer
