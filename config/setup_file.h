// "setup.sls": the main program's copy of the configuration record and the
// moments it is read and written. Every file operation is checked: a failure
// ends the program with the runtime's I/O error report, followed by a line
// that names "setup.sls".
#pragma once
#include "config/setup_record.h"

namespace tolvan {

inline constexpr const char* kSetupFileName = "setup.sls";

// The terminal's copy of the record and its first-run flag.
struct SetupState {
  SetupRecord main = DefaultSetup();
  bool first_run = true;
};
SetupState& Settings();  // back to the defaults on a machine reset

// Reads record 0 when "setup.sls" exists (clearing the first-run flag);
// otherwise leaves the flag set.
void LoadSetup();
// Creates "setup.sls" holding the defaults, which also become the main copy.
void WriteDefaultSetup();
// Re-reads record 0 into the main copy and clears the first-run flag.
void ReloadSetup();

// A setup dialog's own copy: read when the file exists (true); otherwise the
// file is created holding copy as the caller initialised it (false).
bool ReadSetupCopy(SetupRecord& copy);
// Reads record 0 without the existence test (the file must exist).
void ReadSetupRecord(SetupRecord& copy);
// Writes the copy as record 0 of the existing file (dialog OK).
void WriteSetupCopy(const SetupRecord& copy);
// Recreates the file holding only the copy.
void RecreateSetup(const SetupRecord& copy);

}  // namespace tolvan
