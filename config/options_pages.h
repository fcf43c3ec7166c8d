// The setup pages of "setup.sls" beside the terminal options: 3 " General &
// Modem/Dialing Options ", 4 " File Paths Options ", 5 " Macro Definitions "
// and 7 " Archive/Unarchive Utilities ". Each shows its fields, and on OK
// writes the record back with only its own fields changed.
#pragma once

namespace tolvan {

// page: 3, 4, 5 or 7; any other number does nothing.
void OptionsPageDialog(int page);

}  // namespace tolvan
