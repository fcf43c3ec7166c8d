// The parallel printers LPT1..LPT3 as machine.cfg wires them: output to a
// host file (appended) or to the stdin of a host command. Both the BIOS
// (int 17h) and the DOS devices "LPT1".."LPT3" and "PRN" print through here.
#pragma once
#include <cstddef>
#include <cstdint>

namespace pc::printer {

bool Present(int port0);  // configured (not "none")
// Sends bytes to the printer; false when it is absent or the host side
// failed (the file cannot be written, the command has gone).
bool Write(int port0, const void* data, size_t count);
// Writes out what waits; false when the host side failed.
bool Flush(int port0);
// Ends the output of one printer (a print job: a command's stdin is closed
// and the command waited for); the next byte opens it again.
void Close(int port0);
// Closes every open output (end of the program, machine reset).
void CloseAll();

}  // namespace pc::printer
