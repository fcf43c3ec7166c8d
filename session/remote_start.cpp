// The remote start sequences, run on each received byte before it is shown.
//
// AutoZmodemDetector follows "**", CAN, "B00" (or "b00") byte by byte,
// showing each as it comes; the second '0' starts a download into the
// download directory. GraphicsPresentation answers 0x0E 0x0E 0x0F with the
// display adapter class, waits for the remote's two 0x0E and its 0x0F,
// fetches the picture silently into the image directory and starts the
// picture program.
//
// Departures on purpose: after the reply '-' (no usable graphics adapter)
// the terminal carries on, where the original ended the program: the remote
// side must not be able to close the user's terminal, and the user is
// better served staying on line. While the presentation waits for the
// remote's 0x0E and 0x0F, a key ends it as it ends every other wait of the
// recognisers, so a remote that stops sending cannot hold the terminal.
//
// What the recognisers show goes to the capture file like any received
// byte, except the start of a ZModem request, which belongs to the
// download it starts.
#include "session/remote_start.h"

#include <string>

#include "config/setup_file.h"
#include "emulation/emulation.h"
#include "platform/cpu.h"
#include "platform/runtime.h"
#include "serial/com_driver.h"
#include "session/capture.h"
#include "session/terminal_state.h"
#include "transfer/zmodem.h"
#include "ui/mouse.h"
#include "ui/saved_screen.h"
#include "ui/screen.h"
#include "ui/system.h"

namespace tolvan {
namespace {

constexpr uint8_t kSo = 0x0E, kSi = 0x0F, kCan = 0x18;

void Draw(uint8_t b) {
  ui::MouseHide();
  EmuFeedByte(b);
  ui::MouseShow();
}

void Show(uint8_t b) {
  Draw(b);
  CaptureReceived(b);
}

// The next received byte; false when a key was pressed first (it stays
// unread for the keyboard step).
bool NextByte(uint8_t& b) {
  for (;;) {
    if (serial::ComGetByte(b)) return true;
    if (pc::rt::KeyPressed()) return false;
    pc::Idle();
  }
}

bool ZmodemReceiveHere(std::string_view directory, bool display) {
  const bool ok = ZmodemReceive(directory, Term().line.port, Term().current_speed, display);
  Term().zmodem_ok = ok;
  return ok;
}

// Starts with the '*' in b. True with the byte to show next in b;
// of_download when that byte ended a request that started a download.
bool AutoZmodemDetector(uint8_t& b, bool& of_download) {
  auto expected = [](int i, uint8_t c) {
    switch (i) {
      case 0: return c == '*';
      case 1: return c == kCan;
      case 2: return c == 'B' || c == 'b';
      default: return c == '0';
    }
  };
  // Shown at once, captured only once it is clear they start no download.
  std::string held(1, static_cast<char>(b));
  Draw(b);
  for (int i = 0; i < 5; ++i) {
    const bool got = NextByte(b);
    if (!got || !expected(i, b)) {
      CaptureReceived(held);
      return got;
    }
    if (i == 4) break;
    held += static_cast<char>(b);
    Draw(b);
  }
  ui::SavedScreen screen;
  screen.Save();
  ZmodemReceiveHere(Settings().main.DownloadDir.str(), true);
  screen.Restore();
  of_download = true;
  return true;
}

void Reply(char last) {
  serial::ComPutByte(kSo);
  serial::ComPutByte(kSo);
  serial::ComPutByte(kSi);
  if (last) serial::ComPutByte(static_cast<uint8_t>(last));
}

// Shows received bytes until `until` arrives or the carrier is gone; false
// when a key was pressed first (also in the middle of an endless stream).
bool ShowUntil(uint8_t until) {
  for (;;) {
    uint8_t b = 0;
    if (serial::ComNoCarrier()) return true;
    const bool got = serial::ComGetByte(b);
    if (got && b == until) return true;
    if (got) Show(b);
    if (pc::rt::KeyPressed()) return false;
    if (!got) pc::Idle();
  }
}

void DeleteIfThere(const char* name) {
  if (pc::rt::FileExists(name)) pc::rt::Check(pc::rt::Erase(name));
}

// Starts with the 0x0E in b.
bool GraphicsPresentation(uint8_t& b) {
  Show(b);
  if (!NextByte(b)) return false;
  if (b != kSo) return true;
  Show(b);
  if (!NextByte(b)) return false;
  if (b != kSi) return true;

  const char reply = GraphicsAdapterReply(ui::ReadSystemInfo().display_type);
  Reply(reply);
  if (reply == '-') return true;
  if (!ShowUntil(kSo) || !ShowUntil(kSo) || !ShowUntil(kSi)) return false;
  DeleteIfThere("sales.pcx");
  DeleteIfThere("sales.txt");

  ui::SavedScreen screen;
  screen.Save();
  ui::ScreenWriteCentered(14, 0xCF, "  Processing .......  ");
  ZmodemReceiveHere(Settings().main.ImageDir.str(), false);
  EmuToggleHooks();
  ui::RunCommand("salespcx.exe");
  EmuToggleHooks();
  screen.Restore();
  Reply(0);
  b = kSi;
  return true;
}

}  // namespace

char GraphicsAdapterReply(int display_type) {
  switch (display_type) {
    case 2: case 3: case 4: return '1';  // CGA, MCGA
    case 5: case 6: return '3';          // EGA
    case 7: case 8: return '6';          // VGA
    default: return '-';                 // monochrome, unknown
  }
}

bool RemoteStartSequences(uint8_t& b, bool& of_download) {
  of_download = false;
  if (Settings().main.AutoZmodem == 1 && b == '*' && !AutoZmodemDetector(b, of_download)) return false;
  if (b == kSo && !GraphicsPresentation(b)) return false;
  return true;
}

}  // namespace tolvan
