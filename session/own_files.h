// The files TOLVAN itself reads or writes, for the one test every receiver
// makes (pc::dos::IsOwnFile): whatever a remote names, a download never
// replaces, extends or resumes one of them.
#pragma once

namespace tolvan {

// Adds them to the machine's set: the record files, the modem database, the
// help files and manual, the scroll-back file, the receive trace, the
// capture and usage-log files the setup record names, and the external
// protocols' batches in the current directory. Run once the setup is
// read and again after every setup dialog (those names may change). A new
// file of the program's own belongs in this list.
void ProtectOwnFiles();

}  // namespace tolvan
