// The first run without "setup.sls": the defaults are written, each setup
// page edits its part of the file in turn, and the result becomes the main
// copy.
#include "session/first_run.h"

#include "config/modem_configuration.h"
#include "config/options_pages.h"
#include "config/setup_file.h"
#include "config/terminal_options.h"
#include "transfer/ext_protocols.h"

namespace tolvan {

void FirstRunSetup() {
  WriteDefaultSetup();
  TerminalOptionsDialog();
  ModemConfiguration();
  OptionsPageDialog(3);
  OptionsPageDialog(4);
  OptionsPageDialog(5);
  EditExtProtocols();
  OptionsPageDialog(7);
  ReadSetupRecord(Settings().main);
}

}  // namespace tolvan
