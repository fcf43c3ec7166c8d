// The ZModem entry points: the engine's seams wired to the machine (the
// serial port as the link, DOS as the files, the toolkit's status window)
// and the trace file around the receive and send sessions.
#include "transfer/zmodem.h"

#include <string>

#include "platform/cpu.h"
#include "platform/runtime.h"
#include "transfer/folders.h"
#include "transfer/zmodem_dos_files.h"
#include "transfer/zmodem_port.h"
#include "transfer/zmodem_receive.h"
#include "transfer/zmodem_send.h"
#include "transfer/zmodem_trace.h"
#include "transfer/zmodem_window.h"
#include "ui/screen.h"

namespace tolvan {
namespace {

ZmodemStats g_stats;

void KeepStats(const zmodem::ZSession& s) {
  g_stats.retries = s.retries;
  g_stats.errors = s.check_failures;
}

}  // namespace

const ZmodemStats& LastZmodemStats() { return g_stats; }

bool ZmodemReceive(std::string_view directory, int port, uint32_t speed, bool display) {
  g_stats = {};
  zmodem::ZTrace trace;
  trace.Create();
  zmodem::SerialLink link;
  zmodem::StatusWindow window(zmodem::WindowKind::kDownload, speed, display);
  zmodem::ZSession s(link, window);
  s.speed = speed;
  s.trace = &trace;
  window.Draw();
  window.Message("Initializing...");
  if (!zmodem::ZPortOpen(port, speed)) {
    ui::ScreenResetWindow();
    pc::rt::ClrScr();
    pc::rt::WriteLn("Unable to open:");
    pc::rt::WriteLn("Port: " + std::to_string(port));
    pc::rt::WriteLn("Baud: " + std::to_string(speed));
    pc::Delay(2000);
    return false;
  }
  MakeDownloadFolder(directory);  // one that cannot be made: "Unable to create" for the first file
  zmodem::DosFiles files;
  const bool in_order = zmodem::ReceiveSession(s, files, directory);
  zmodem::ZPortRestore();
  KeepStats(s);
  if (display) ui::ScreenResetWindow();
  return in_order;
}

bool ZmodemSend(std::string_view path, bool finish_session, int port, uint32_t speed) {
  g_stats = {};
  zmodem::SerialLink link;
  zmodem::StatusWindow window(zmodem::WindowKind::kUpload, speed, true);
  zmodem::ZSession s(link, window);
  s.speed = speed;
  window.Draw();
  if (!zmodem::ZPortOpen(port, speed)) {
    window.Message("Unable to open port");
    pc::Delay(2000);
    ui::ScreenResetWindow();
    return false;
  }
  zmodem::DosFiles files;
  const bool attempted = zmodem::SendSession(s, files, path, finish_session);
  zmodem::ZPortRestore();
  KeepStats(s);
  ui::ScreenResetWindow();
  return attempted;
}

}  // namespace tolvan
