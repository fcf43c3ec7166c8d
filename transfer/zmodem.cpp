// The ZModem entry points: the trace file, the status window and the
// serial port around the receive and send sessions.
#include "transfer/zmodem.h"

#include <string>

#include "platform/cpu.h"
#include "platform/dos.h"
#include "platform/runtime.h"
#include "transfer/folders.h"
#include "transfer/zmodem_port.h"
#include "transfer/zmodem_receive.h"
#include "transfer/zmodem_send.h"
#include "transfer/zmodem_status.h"
#include "transfer/zmodem_trace.h"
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
  zmodem::ZSession s(link);
  s.speed = speed;
  s.port = port;
  s.display = display;
  s.window = zmodem::WindowKind::kDownload;
  s.trace = &trace;
  zmodem::ZDrawWindow(s);
  zmodem::ZShowStatus(s, "Initializing...");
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
  const bool in_order = zmodem::ReceiveSession(s, directory);
  zmodem::ZPortRestore();
  KeepStats(s);
  if (display) ui::ScreenResetWindow();
  return in_order;
}

bool ZmodemSend(std::string_view path, bool finish_session, int port, uint32_t speed) {
  g_stats = {};
  zmodem::SerialLink link;
  zmodem::ZSession s(link);
  s.speed = speed;
  s.port = port;
  s.display = true;
  s.window = zmodem::WindowKind::kUpload;
  zmodem::ZDrawWindow(s);
  if (!zmodem::ZPortOpen(port, speed)) {
    zmodem::ZShowStatus(s, "Unable to open port");
    pc::Delay(2000);
    ui::ScreenResetWindow();
    return false;
  }
  const bool attempted = zmodem::SendSession(s, path, finish_session);
  zmodem::ZPortRestore();
  KeepStats(s);
  ui::ScreenResetWindow();
  return attempted;
}

}  // namespace tolvan
