// The " Modem Configuration " step: the user picks a modem from
// "modems.scm"; its speed, command and reply strings go into "setup.sls",
// its hardware notes and additional information are shown, and its
// initialisation commands are written to the modem when the user agrees.
#pragma once

#include "config/modem_database.h"
#include "config/setup_record.h"

namespace tolvan {

void ModemConfiguration();

// kind 'P': the hardware notes, titled " Hardware Notes "; 'C': the
// additional information, titled " Additional Information ".
void NotesBox(const ModemEntry& entry, char kind);
// Shows the initialisation commands and asks " Write Commands to Modem? ";
// on OK opens the port from the record's line settings and sends each
// command with a carriage return. "Cannot open serial port." (naming the
// Comports setting when it is out of range) on standard output, then a
// key, when the port does not open.
void InitCommandsBox(const ModemEntry& entry, const SetupRecord& record);

}  // namespace tolvan
