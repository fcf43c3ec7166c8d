// Start-up, the terminal loop and shutdown.
#include "session/terminal.h"

#include <algorithm>

#include "config/setup_file.h"
#include "emulation/emulation.h"
#include "emulation/video_primitives.h"
#include "platform/bios.h"
#include "platform/cpu.h"
#include "platform/host_input.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "serial/com_driver.h"
#include "session/click_bar.h"
#include "session/capture.h"
#include "session/click_bar_text.h"
#include "session/commands.h"
#include "session/first_run.h"
#include "session/modem_control.h"
#include "session/own_files.h"
#include "session/remote_start.h"
#include "session/scrollback.h"
#include "session/terminal_state.h"
#include "session/usage_log.h"
#include "ui/keys.h"
#include "ui/mouse.h"
#include "ui/screen.h"
#include "ui/toolkit.h"

namespace tolvan {
namespace {

TerminalState g_terminal;

void ForgetTerminal() { g_terminal = TerminalState{}; }
const bool g_hooked = (pc::AtMachineReset(ForgetTerminal), true);

// The emulation's set-up for the configured terminal type.
void SelectEmulation(int terminal_type) {
  switch (terminal_type) {
    case 2: EmuSelectAvatar0(false); break;
    case 3: EmuSelectAvatar0(true); break;
    case 5: EmuSetAnsiFallback(true); break;
    case 6: EmuSelectAnsi(); break;
    case 7: EmuSetAnsiBbs(true); break;
    default: break;  // TTY and AVT1: the start state
  }
}

// The most received bytes one pass shows; the rest wait for the next pass.
// It bounds the time between the pass's looks at clock, carrier, mouse
// and keyboard while the line stays busy.
constexpr int kMostBytesPerPass = 256;

// Where a shown byte goes, looked up once for a run of bytes: nothing
// shown changes it, but for a failed write, which turns the scroll-back or
// the capture off as its own call sees.
struct ByteSinks {
  bool tty = false;          // the TTY terminal type, else the byte tables
  bool scroll_back = false;  // recording
  bool capture = false;      // on
  bool auto_zmodem = false;  // a ZModem request starts a download
};

ByteSinks SinksNow() {
  const SetupRecord& s = Settings().main;
  return {s.TerminalType == 1, ScrollBackRecording(), CaptureOn(), s.AutoZmodem == 1};
}

// With the pointer hidden.
void DrawReceivedByte(uint8_t b, const ByteSinks& to) {
  if (to.tty) EmuWriteChar(b);
  else EmuFeedByte(b);
  if (to.scroll_back) RecordReceived(b);
  if (to.capture) CaptureReceived(b);
}

// Text gathered in a pass, with the pointer hidden: each row the emulation
// writes at once recorded as a whole, every other byte drawn and recorded
// on its own.
void DrawRecordedText(const uint8_t* text, size_t count, bool tty) {
  const auto draw = tty ? EmuWriteText : EmuPrintText;
  while (count > 0) {
    size_t n = std::min(EmuTextRowRoom(tty), count);
    if (n == 0) {
      draw(text, 1);
      RecordReceived(*text);
      n = 1;
    } else {
      draw(text, n);
      RecordReceivedRow(n);
    }
    text += n;
    count -= n;
  }
}

// capture: false for the last byte of a ZModem request, which belongs to
// the download it started.
void ShowReceivedByte(uint8_t b, bool capture) {
  ByteSinks to = SinksNow();
  to.capture = to.capture && capture;
  ui::MouseHide();
  DrawReceivedByte(b, to);
  ui::MouseShow();
}

// The pass's received bytes: those waiting in the receive ring, up to
// kMostBytesPerPass, with the pointer hidden once around them. The run ends
// after a byte that begins a remote start sequence (the recognisers take
// the bytes after it from the line themselves, as a download does), and
// after the first byte when a key is waiting or once keys or mouse events
// have come in since the pass began (input_before), so each is acted on
// after the same byte as with one byte a pass. True when a byte came.
//
// Bytes that only print (EmuPrintsAsText, for TTY EmuWritesAsText) are
// gathered and drawn as one run before anything else happens to the
// screen; they are captured as they come. While the scroll-back records, a
// run is drawn once it may fill the recording's block: the block's write,
// and a full disk's message box, then come after the same byte as with one
// byte a pass.
bool ShowReceivedBytes(uint32_t input_before) {
  uint8_t b = 0;
  if (!serial::ComGetByte(b)) return false;  // the idle pass: nothing more to look up
  const ByteSinks to = SinksNow();
  const bool key_waiting = pc::rt::KeyBuffered();
  uint8_t text[kMostBytesPerPass];
  size_t gathered = 0, most = 0;
  auto draw_text = [&] {
    if (gathered == 0) return;
    if (to.scroll_back) DrawRecordedText(text, gathered, to.tty);
    else (to.tty ? EmuWriteText : EmuPrintText)(text, gathered);
    gathered = 0;
  };
  int taken = 0;
  bool hidden = false;
  do {
    ++taken;
    if (StartsRemoteSequence(b, to.auto_zmodem)) {
      draw_text();
      if (hidden) ui::MouseShow();
      hidden = false;
      bool of_download = false;
      if (RemoteStartSequences(b, of_download)) ShowReceivedByte(b, !of_download);
      break;
    }
    if (!hidden) ui::MouseHide();
    hidden = true;
    if (to.tty ? EmuWritesAsText(b) : EmuPrintsAsText(b)) {
      if (gathered == 0) most = to.scroll_back ? ScrollBackRoomInBlock() : kMostBytesPerPass;
      text[gathered++] = b;
      if (to.capture) CaptureReceived(b);
      if (gathered == most) draw_text();
    } else {
      draw_text();
      DrawReceivedByte(b, to);
    }
    if (key_waiting || pc::HostInputCount() != input_before) break;
  } while (taken < kMostBytesPerPass && serial::ComGetByte(b));
  draw_text();
  if (hidden) ui::MouseShow();
  return true;
}

void HandleKey() {
  const uint8_t c = pc::rt::ReadKey();
  switch (c) {
    case 0: DispatchCommandKey(pc::rt::ReadKey()); break;
    case 2: serial::ComSendBreak(); break;  // Ctrl-B
    case 3: break;                  // Ctrl-C is never sent
    default:
      serial::ComPutByte(c);
      // A password the line asks for itself stays out of the scroll-back and the log.
      if (!serial::ComLineTakesSecret()) {
        RecordTyped(c);
        NoteSent(c);
      }
      break;
  }
}

// On every way out: the received bytes the driver had to drop, if any.
void NoteLostBytesAtExit() {
  if (const uint32_t lost = serial::ComLostBytes())
    pc::rt::NoteAtExit("TOLVAN: " + std::to_string(lost) + " received bytes were lost (the receive buffer was full).");
}

}  // namespace

TerminalState& Term() { return g_terminal; }

void OpeningScreen() {
  ui::ScreenClear(0x20, ' ');
  ui::ScreenShadowBox(5, 5, 75, 20, 0x1E, 3);
  ui::ScreenWriteCentered(8, 0x1F, "Tolvane Ver 1.0");
  ui::ScreenWriteCentered(17, 0x1F, "Press Any Key or Click a Mouse Key");
  ui::MouseShow();
  ui::KeyGetInput();
}

bool StartTerminal() {
  TerminalState& t = Term();
  t.line = LineSettings{};
  t.click_mode = 'N';
  t.face = 1;
  if (Settings().first_run) FirstRunSetup();
  const SetupRecord& s = Settings().main;
  SetupToLine(s, t.line);
  SelectEmulation(s.TerminalType);
  t.echo_label = s.Echo == 1 ? "EC" : "  ";
  t.terminal_label = TerminalTypeLabel(s.TerminalType);
  t.click_label = ClickLabel(t.click_mode);

  pc::rt::AssignOutput(pc::rt::Output::kDos);
  EmuHooks hooks = VideoHooks();
  hooks.reply = [](std::string_view bytes) { serial::ComPutString(bytes); };
  EmuSetHooks(hooks);
  VideoFillRegion(1, 1, 80, 24, 0, ' ');

  serial::ComCtsFlow = t.line.cts_rts == 'Y';
  serial::ComDsrFlow = t.line.dsr_dtr == 'Y';
  serial::ComXonFlow = t.line.xon_xoff == 'Y';
  serial::ComIgnoreCarrier = false;
  serial::ComBreakLength = 500;
  serial::ComInit(1024, 1024, 0, 0, 0);
  if ((t.line.port == 3 || t.line.port == 4) && !serial::ComBiosHasPort(t.line.port))
    serial::ComSetPortAddress(t.line.port, -1, -1);
  const bool opened =
      serial::ComOpen(t.line.port, t.line.speed, t.line.parity, t.line.data_bits, t.line.stop_bits);
  t.current_speed = BaudRateOf(s.BaudIndex, t.line.speed);
  if (!opened) {
    pc::rt::WriteLn(CannotOpenPortText(s));
    return false;
  }
  ModemInit();
  return true;
}

bool TerminalPass(bool& busy) {
  TerminalState& t = Term();
  busy = false;
  const uint32_t input_before = pc::HostInputCount();
  UpdateClickBarClock();
  WatchCarrier();
  ReportCaptureFailure();

  t.left = t.middle = t.right = false;
  t.mouse_x = t.mouse_y = 0;
  ui::MouseGetStatus(t.left, t.middle, t.right, t.mouse_x, t.mouse_y);
  if (RunMouseRules()) busy = true;
  if (t.end_loop) return false;

  if (ShowReceivedBytes(input_before)) busy = true;

  if (pc::rt::KeyPressed()) {
    busy = true;
    HandleKey();
  }
  return !(t.end_loop || (t.exit_requested && t.last_menu_id == 9999));
}

void TerminalLoop() {
  TerminalState& t = Term();
  const SetupRecord& s = Settings().main;
  OpenScrollBack();
  DrawClickBar(MakeLineSettingsText(t.current_speed, s.ParityIndex, DataBitsOf(s.DataBitsIndex),
                                    s.StopBitsIndex, '0', 'N'));
  if (s.TerminalType == 1 || s.TerminalType == 6 || s.TerminalType == 7) EmuSelectAnsi();
  bool busy = false;
  while (TerminalPass(busy))
    if (!busy) pc::Idle();
}

void ShutdownPort() {
  serial::ComArm();
  serial::ComPurgeOutput();
  serial::ComPurgeInput();
  serial::ComClose();
}

void RunTerminal() {
  LoadSetup();
  ui::MouseShow();
  if (!StartTerminal()) return;
  ProtectOwnFiles();
  TerminalLoop();
  EndUsageLog();
  StopCapture();
  CloseScrollBack();
  ShutdownPort();
}

int TolvanProgram() {
  ui::ToolkitStartup();
  EmuStartup();
  serial::ComSetXonHook(serial::ComPutByte);
  pc::AddExitProc(NoteLostBytesAtExit);
  const uint8_t mode = pc::bios::VideoMode();
  pc::rt::SetTextAttr(mode == 1 || mode == 3 ? 14 : 15);
  OpeningScreen();
  RunTerminal();
  pc::rt::SetTextAttr(7);
  pc::rt::ClrScr();
  ui::MouseReset();
  pc::rt::SetTextAttr(7);
  return 0;
}

}  // namespace tolvan
