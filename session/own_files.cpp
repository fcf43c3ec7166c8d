// The files TOLVAN itself reads or writes (see own_files.h).
#include "session/own_files.h"

#include "config/modem_database.h"
#include "config/setup_file.h"
#include "dialer/dial_entry.h"
#include "platform/dos.h"
#include "session/scrollback.h"
#include "transfer/ext_protocols.h"
#include "transfer/protocol_menu.h"
#include "transfer/zmodem_trace.h"

namespace tolvan {

void ProtectOwnFiles() {
  // In the current directory, where the program reads and writes them.
  for (const char* name : {kSetupFileName, dialer::kDirectoryFileName, kExtProtocolsFileName, kScrollBackFileName,
                           zmodem::kTraceFileName}) {
    pc::dos::AddOwnFile(name);
  }
  // Shipped files: read from the current directory, else from where they
  // were installed.
  for (const char* name : {kModemFileName, "mainmenu.hlp", "total.hlp", "ADDENTRY.HLP", "DIALER.HLP", "Tolvanix.doc"}) {
    pc::dos::AddOwnFile(name);
    pc::dos::AddOwnFile(pc::dos::ShippedFile(name));
  }
  const SetupRecord& s = Settings().main;
  pc::dos::AddOwnFile(s.CaptureFile.str());
  pc::dos::AddOwnFile(s.UsageLogFile.str());
  // The external protocols' batches the program runs from the current
  // directory, there or not yet.
  ExtProtocolTable table;
  if (TryReadExtProtocols(table)) {
    for (int k = 0; k < kExtProtocolCount; ++k)
      for (const auto* batch : {&table.DownloadBatch[k], &table.UploadBatch[k]})
        for (const std::string& name : BatchFileNames(batch->str())) pc::dos::AddOwnFile(name);
  }
}

}  // namespace tolvan
