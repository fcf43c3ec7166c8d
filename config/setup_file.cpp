// Reading and writing "setup.sls" with the runtime's checked record files.
#include "config/setup_file.h"

#include "platform/machine.h"
#include "platform/runtime.h"

namespace tolvan {
namespace {

SetupState g_state;

void ForgetSettings() { g_state = SetupState{}; }
const bool g_hooked = (pc::AtMachineReset(ForgetSettings), true);

// A failure ends the program with the runtime's report and a line naming
// the file (a damaged setup.sls is otherwise hard to tell from the rest).
void Check(uint16_t code, pc::rt::SourceLocation where = pc::rt::SourceLocation::current()) {
  pc::rt::CheckFile(code, kSetupFileName, where);
}

void ReadRecordZero(SetupRecord& copy) {
  pc::rt::RecordFile f;
  f.Assign(kSetupFileName);
  Check(f.Reset(kSetupRecordSize));
  Check(f.Seek(0));
  Check(f.Read(&copy));
  Check(f.Close());
}

}  // namespace

SetupState& Settings() { return g_state; }

void LoadSetup() {
  if (!pc::rt::FileExists(kSetupFileName)) return;
  ReadRecordZero(g_state.main);
  g_state.first_run = false;
}

void WriteDefaultSetup() {
  g_state.main = DefaultSetup();
  RecreateSetup(g_state.main);
}

void ReloadSetup() {
  ReadRecordZero(g_state.main);
  g_state.first_run = false;
}

bool ReadSetupCopy(SetupRecord& copy) {
  if (pc::rt::FileExists(kSetupFileName)) {
    ReadRecordZero(copy);
    return true;
  }
  // A file holding the copy rather than an empty one: a later ReloadSetup
  // (after Cancel) then reads a whole record instead of failing.
  RecreateSetup(copy);
  return false;
}

void ReadSetupRecord(SetupRecord& copy) { ReadRecordZero(copy); }

void WriteSetupCopy(const SetupRecord& copy) {
  pc::rt::RecordFile f;
  f.Assign(kSetupFileName);
  Check(f.Reset(kSetupRecordSize));
  Check(f.Seek(0));
  Check(f.Write(&copy));
  Check(f.Close());
}

void RecreateSetup(const SetupRecord& copy) {
  pc::rt::RecordFile f;
  f.Assign(kSetupFileName);
  Check(f.Rewrite(kSetupRecordSize));
  Check(f.Seek(0));
  Check(f.Write(&copy));
  Check(f.Close());
}

}  // namespace tolvan
