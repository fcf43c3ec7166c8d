// The first run without "setup.sls": the defaults are written, each setup
// page edits its part of the file in turn, and the result becomes the main
// copy.
#include "session/first_run.h"

#include "config/setup_file.h"
#include "transfer/ext_protocols.h"

namespace tolvan {

void FirstRunSetup() {
  WriteDefaultSetup();
  // Terminal options, modem configuration, general, file paths and macros
  // come first.
  EditExtProtocols();
  // The archivers come last.
  ReadSetupRecord(Settings().main);
}

}  // namespace tolvan
