// machine.cfg: "key = value" lines, "#" comments, every key optional.
//   com1..com4     modem | serial:/dev/ttyS0 | tcp:HOST:PORT | telnet:HOST:PORT
//                  | exec:COMMAND | none          (default com1 = modem)
//   line_speedup   whole number >= 1             (default 1)
//   drive_a..drive_z  host folder                (default C: = home, A: = program folder)
//   lpt1..lpt3     file:PATH | pipe:COMMAND | none
//   phonebook      file of "number = host[:port] [telnet|raw]" lines for the modem
//   program.NAME   host executable for a DOS program name (program.QSCROLL.EXE = /usr/bin/less)
// Read from the current directory, else $XDG_CONFIG_HOME/tolvan/machine.cfg
// (~/.config when unset); TOLVAN_MACHINE_CFG names the file explicitly (set
// for child programs so they see the same machine).
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace host {

struct LineSpec {
  std::string kind = "none";  // modem, serial, tcp, telnet, exec, none
  std::string argument;       // device, host:port or command
};

struct MachineFile {
  std::filesystem::path source;  // empty when no file was found
  LineSpec com[4];
  unsigned line_speedup = 1;
  std::optional<std::filesystem::path> drives[26];
  pc::PrinterConfig lpt[3];
  std::filesystem::path phonebook;
  std::vector<std::pair<std::string, std::filesystem::path>> programs;
};

struct ConfigError {
  std::string message;  // "machine.cfg:3: unknown key 'coom1'"
};

// Parses text as the file named source (for messages). Errors collect all
// bad lines; the result still holds every good value.
MachineFile ParseMachineConfig(const std::string& text, const std::filesystem::path& source,
                               std::vector<ConfigError>& errors);
// Finds and reads machine.cfg as described above; defaults when none exists.
MachineFile LoadMachineConfig(std::vector<ConfigError>& errors);

}  // namespace host
