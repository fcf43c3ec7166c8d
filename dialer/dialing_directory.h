// The dialing directory as the user meets it: a full-screen list of the
// entries of "saledial.dbf" in which entries are highlighted, tagged, added
// and edited, and from which one entry, or every tagged entry in turn, is
// dialed until the modem reports a carrier.
#pragma once
#include <string>

namespace dialer {

// Runs the directory. When at least one number was dialed, returns the
// LineSettingsText of the entry dialed last ("speed,parity,data,stop,
// clicker,N") and leaves the open port set for that entry. When nothing was
// dialed, returns an empty text and leaves the port as it was.
std::string RunDialingDirectory();

// The entry the latest visit dialed last: its Name, or its Number when it
// has no name; empty when that visit dialed nothing.
std::string DialedEntryName();

// The browser's footer, as shown on its message row from column 2.
extern const char* const kDirectoryFooter;

}  // namespace dialer
