// Choosing a modem from the database and configuring it.
#include "config/modem_configuration.h"

#include "config/setup_file.h"
#include "platform/cpu.h"
#include "platform/dos.h"
#include "platform/runtime.h"
#include "serial/com_driver.h"
#include "ui/keys.h"
#include "ui/list_browser.h"
#include "ui/message_box.h"
#include "ui/saved_screen.h"
#include "ui/screen.h"
#include "ui/string_list.h"
#include "ui/toolkit.h"

namespace tolvan {
namespace {

constexpr int kDrainSteps = 500;  // of 10 ms

std::string Framed(const std::string& line) { return " " + line + " "; }

// The chosen list item, or 0 when the list ended otherwise.
size_t ChooseModem() {
  ui::StringList list;
  size_t in_file = 0;
  const bool found = LoadModemList(list, &in_file);
  ui::ListBrowser browser;
  browser.SetWindow(1, 1, 45, 25, 1);
  browser.SetTitle(" Modem Configuration ");
  browser.SetList(&list);
  // A list cut to the memory says that the rest are not shown.
  if (in_file > list.Count())
    browser.SetMessage("Only the first " + std::to_string(list.Count()) + " of " +
                       std::to_string(in_file) + " are shown");
  const int result = browser.Run();
  const size_t chosen = browser.Current();
  browser.Remove();
  // "File not found" stands for a missing database: choosing it changes nothing.
  if (!found || (result != ui::key::kEnter && result != ui::key::kMouseDouble)) return 0;
  return chosen;
}

}  // namespace

void NotesBox(const ModemEntry& entry, char kind) {
  const bool notes = kind == 'P';
  ui::MessageBox box(1, notes ? " Hardware Notes " : " Additional Information ");
  box.AddLine("");
  for (const std::string& line : notes ? entry.hardware_notes : entry.additional_info)
    box.AddLine(Framed(line));
  box.AddLine("");
  box.Show();
}

void InitCommandsBox(const ModemEntry& entry, const SetupRecord& record) {
  ui::PromptBox box(1, " Initialization Commands ");
  box.AddLine("");
  for (const std::string& command : entry.init_commands) box.AddLine(Framed(command));
  box.AddLine("");
  box.AddLine(" Write Commands to Modem? ");
  box.AddLine("");
  if (box.Show() != ui::kResultOk) return;

  LineSettings line;
  SetupToLine(record, line);
  serial::ComCtsFlow = line.cts_rts == 'Y';
  serial::ComDsrFlow = line.dsr_dtr == 'Y';
  serial::ComXonFlow = line.xon_xoff == 'Y';
  serial::ComIgnoreCarrier = false;
  serial::ComBreakLength = 500;
  serial::ComInit(1024, 1024, 0, 0, 0);
  if ((line.port == 3 || line.port == 4) && !serial::ComBiosHasPort(line.port))
    serial::ComSetPortAddress(line.port, -1, -1);
  if (!serial::ComOpen(line.port, static_cast<int32_t>(line.speed), line.parity, line.data_bits,
                       line.stop_bits)) {
    pc::rt::WriteLn(CannotOpenPortText(record));
    if (pc::rt::ReadKey() == 0) pc::rt::ReadKey();  // an extended key's second half
    return;
  }
  for (const std::string& command : entry.init_commands) serial::ComPutString(command + "\r");
  // The commands leave the ring before the next ComInit could drop them (the
  // terminal re-initialises the port after the first run), unless flow
  // control holds them longer than a few seconds.
  for (int i = 0; i < kDrainSteps && !serial::ComOutputEmpty(); ++i) pc::Delay(10);
  pc::Delay(100);
}

void ModemConfiguration() {
  ui::SavedScreen saved;
  saved.Save();
  ui::ScreenClear(0x07, ' ');
  const size_t chosen = ChooseModem();
  if (chosen == 0) {
    saved.Restore();
    return;
  }

  SetupRecord copy{};
  ReadSetupRecord(copy);
  ModemEntry entry;
  pc::rt::TextFile file;
  file.Assign(pc::dos::ShippedFile(kModemFileName));
  pc::rt::Check(file.Reset());
  ReadModemEntry(CheckedLines(file), chosen, entry);
  pc::rt::Check(file.Close());
  ApplyModemEntry(entry, copy);

  if (!entry.hardware_notes.empty()) NotesBox(entry, 'P');
  if (!entry.init_commands.empty()) InitCommandsBox(entry, copy);
  if (!entry.additional_info.empty()) NotesBox(entry, 'C');
  RecreateSetup(copy);
  saved.Restore();
}

}  // namespace tolvan
