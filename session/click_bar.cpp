// The click bar: its faces on row 25 and the mouse rules of the terminal loop.
#include "session/click_bar.h"

#include "config/setup_file.h"
#include "emulation/emulation.h"
#include "emulation/video_primitives.h"
#include "platform/cpu.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "serial/com_driver.h"
#include "session/click_bar_text.h"
#include "session/clicker.h"
#include "session/commands.h"
#include "session/terminal_state.h"
#include "ui/mouse.h"
#include "ui/screen.h"
#include "ui/system.h"

namespace tolvan {
namespace {

// Turns a settings text such as "9600,1,8,1,0,N" into terminal state and a painted row 25, and
// mouse presses into commands. DrawClickBar stores the parsed fields in the terminal state, the
// setup and g_bar, and WriteFace then paints from those. The column ranges in the click handlers
// mirror the layouts built by ClickBarFaceText, so a change of wording there must be matched here.
// RunMouseRules reads the mouse snapshot held in the terminal state and runs the first rule that
// fits.
constexpr int kBarRow = 25;
constexpr uint8_t kBarAttr = 0x1F;

// Speed, parity and bits as the bar shows them, kept from the last text.
struct BarSettings {
  std::string parity_letter = "N";
  char data_bits = '8';
  char stop_bits = '1';
};
BarSettings g_bar;

void ForgetBar() { g_bar = BarSettings{}; }
// The comma expression registers ForgetBar during static initialization, so a machine reset puts
// g_bar back to N, 8 and 1.
const bool g_hooked = (pc::AtMachineReset(ForgetBar), true);

void WriteFace() {
  TerminalState& t = Term();
  const SetupRecord& setup = Settings().main;
  // The screen size must follow the bar. Without it row 25 belongs to the terminal's 25 rows; with
  // it the emulation and the serial side are both told 24, which keeps the bar's row out of the
  // terminal area.
  if (setup.StatusBar != 1) {
    VideoFillRegion(1, kBarRow, 80, kBarRow, 0, ' ');  // attribute 0 itself
    EmuSetScreenSize(80, 25);
    serial::ComSetTerminalSize(80, 25);
    return;
  }
  ClickBarContent c;
  c.face = t.face;
  c.echo_label = t.echo_label;
  c.terminal_label = t.terminal_label;
  c.click_label = t.click_label;
  c.speed = t.current_speed;
  c.parity_letter = g_bar.parity_letter;
  c.data_bits = g_bar.data_bits;
  c.stop_bits = g_bar.stop_bits;
  c.time_text = ui::TimeText();
  ui::ScreenWriteAt(1, kBarRow, kBarAttr, ClickBarFaceText(c));
  EmuSetScreenSize(80, 24);
  serial::ComSetTerminalSize(80, 24);
}

bool Between(int x, int lo, int hi) { return x >= lo && x <= hi; }

// Face 1 buttons: DOWNLOAD, UPLOAD, EXIT, DIALER, HANG-UP.
void FaceOneClick(int x) {
  // Columns count from 1 and each range takes in the blanks around its word: DOWNLOAD stands in 9
  // to 16, its button is 8 to 17. A click on a bar, such as column 18, does nothing.
  if (Between(x, 8, 17)) CmdProtocolMenu(1);
  else if (Between(x, 19, 26)) CmdProtocolMenu(2);
  else if (Between(x, 28, 33)) CmdExit();
  else if (Between(x, 35, 42)) CmdDialingDirectory();
  else if (Between(x, 44, 52)) CmdHangUp();
}

// Face 2: the click label and the ten macros.
void FaceTwoClick(int x) {
  if (Between(x, 8, 17)) {
    CmdCycleClickMode();
    return;
  }
  for (int m = 1; m <= 10; ++m) {
    // Each macro takes six columns, five for the button and one for the bar: M01 is 19 to 23, M10
    // is 73 to 77.
    const int first = 19 + 6 * (m - 1);
    if (Between(x, first, first + 4)) {
      CmdMacro(m);
      return;
    }
  }
}

// Face 3: INFO, READ FILE, ARCHIVE, UNARCHIVE, PRINT, SHELL.
void FaceThreeClick(int x) {
  if (Between(x, 8, 13)) CmdSystemInfo();
  else if (Between(x, 15, 25)) CmdReadTextFile();
  else if (Between(x, 27, 35)) CmdArchive(1);
  else if (Between(x, 37, 47)) CmdArchive(2);
  else if (Between(x, 49, 55)) CmdPrintFile();
  else if (Between(x, 57, 63)) CmdDosShell();
}

}  // namespace

std::string CurrentLineSettingsText(char advance) {
  const SetupRecord& s = Settings().main;
  return MakeLineSettingsText(Term().current_speed, s.ParityIndex, DataBitsOf(s.DataBitsIndex),
                              s.StopBitsIndex, '0', advance);
}

void DrawClickBar(std::string_view text) {
  TerminalState& t = Term();
  SetupRecord& setup = Settings().main;
  const LineSettingsFields f = ParseLineSettingsText(text);
  // The remainder wraps face 4 round to face 1; any advance character other than C keeps the face.
  if (f.advance == 'C') t.face = t.face % 4 + 1;
  t.current_speed = f.speed;
  // BaudIndex counts from 1. A speed that is not in the table leaves the old index, though
  // current_speed has already taken it.
  for (int i = 0; i < 12; ++i)
    if (BaudRateTable[i] == f.speed) setup.BaudIndex = static_cast<uint8_t>(i + 1);
  g_bar.parity_letter = ParityLetterForField(f.parity);
  g_bar.data_bits = f.data_bits;
  g_bar.stop_bits = f.stop_bits;
  t.echo_label = setup.Echo == 1 ? "EC" : "  ";
  if (f.click == '1') t.click_mode = 'C';
  else if (f.click == '2') t.click_mode = 'Y';
  else if (f.click == '3') t.click_mode = 'N';
  t.click_label = ClickLabel(t.click_mode);
  WriteFace();
}

void RefreshScreen() {
  ui::ScreenClear(pc::rt::TextAttr(), ' ');
  DrawClickBar(CurrentLineSettingsText('N'));
}

void UpdateClickBarClock() {
  // The fixed text of face 3 fills columns 1 to 66, so writing from 67 replaces just the time.
  if (Term().face == 3 && Settings().main.StatusBar == 1)
    ui::ScreenWriteAt(67, kBarRow, kBarAttr, ui::TimeText());
}

bool RunMouseRules() {
  TerminalState& t = Term();
  const int x = t.mouse_x, y = t.mouse_y;
  if (y == kBarRow) {
    // This must come before the general left-button rule, which would swallow the click on face 4.
    // Moving the pointer to row 24 takes it off the row tested here.
    if (t.face == 4 && x >= 78 && t.left) {
      serial::ComPutByte(13);
      ui::MouseSetPosition(x, 24);
      return true;
    }
    if (x <= 6 && t.right) {
      CmdNextFace();
      return true;
    }
    if (x <= 6 && t.left) {
      if (t.face == 1) CmdSystemMenu();
      else CmdMainHelp();
      return true;
    }
    if (t.left) {
      if (t.face == 1) FaceOneClick(x);
      else if (t.face == 2) FaceTwoClick(x);
      else if (t.face == 3) FaceThreeClick(x);
      return true;
    }
  }
  // This also applies on row 25, so characters on face 4 can be picked and sent like text on the
  // screen.
  if ((t.click_mode == 'C' || t.click_mode == 'Y') && t.right && !(x <= 6 && y == kBarRow)) {
    Clicker(x, y);
    return true;
  }
  return false;
}

}  // namespace tolvan
