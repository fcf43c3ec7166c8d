// machine.cfg: "key = value" lines, every key optional. "#" starts a
// comment at the start of a line or after a blank ("com1 = modem  # line");
// keys are not case-sensitive; a later line overrides an earlier one.
//   com1..com4     modem | serial:/dev/ttyS0 | tcp:HOST:PORT | telnet:HOST:PORT
//                  | ssh:[USER@]HOST[:PORT] | rlogin:USER@HOST[:PORT]
//                  | exec:COMMAND | none          (default com1 = modem)
//   com1.listen..com4.listen  [ADDRESS:]PORT: the modem on that port answers
//                  TCP calls there (address 127.0.0.1 unless given); only
//                  for a port whose line is modem
//   line_speedup   whole number 1..1000000        (default 1)
//   drive_a..drive_z  host folder, or none        (default A: = shipped files' folder,
//                                                 C: = DefaultDriveC(), H: = home)
//   lpt1..lpt3     file:PATH | pipe:COMMAND | none   (default none)
//   phonebook      file of "number = host[:port] [telnet|raw]" lines for the modem
//                  (default: phonebook.txt in the TOLVAN folder, when it is there)
//   program.NAME   host executable for a DOS program name (program.QSCROLL.EXE = /usr/bin/less);
//                  a name without "/" is looked up in PATH
//   speaker        audio | bell | off | wav:PATH       (default audio)
//   frontend       terminal | window              (default terminal)
//   font           PSF font file for the window   (default the VGA font of console-data)
//   cell_width     8 | 9                          (default 8; 9 is the VGA's 720-pixel look)
//   window_scale   whole number 1..16             (default 2)
// Relative paths are taken from the folder holding machine.cfg, and "~/"
// is the home folder. Folders, the phone book and programs must exist.
// Read from the file TOLVAN_MACHINE_CFG names (set for child programs so
// they see the same machine), else ./machine.cfg, else
// $XDG_CONFIG_HOME/tolvan/machine.cfg (~/.config when unset).
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/line_io.h"
#include "host/psf_font.h"
#include "platform/machine.h"

namespace host {

struct LineSpec {
  std::string kind = "none";  // modem, serial, tcp, telnet, ssh, rlogin, exec, none
  std::string argument;       // device, [user@]host:port or command
  std::optional<HostPort> listen;  // modem: where it answers calls
};

struct SpeakerSpec {
  enum class Kind { kAudio, kBell, kOff, kWav } kind = Kind::kAudio;
  std::filesystem::path wav;  // kWav: the recording
  std::string where;          // "machine.cfg:7", for messages about it later
};

struct MachineFile {
  std::filesystem::path source;  // empty when no file was found
  LineSpec com[4];
  unsigned line_speedup = 1;
  std::optional<std::filesystem::path> drives[26];  // set by the file; empty path = "none"
  pc::PrinterConfig lpt[3];
  std::filesystem::path phonebook;
  std::vector<std::pair<std::string, std::filesystem::path>> programs;
  SpeakerSpec speaker;
  // The front end, and the window's look.
  bool window = false;
  std::filesystem::path font_path;  // empty: the default font
  TextFont font;                    // read from font_path when it is set
  int cell_width = 8;
  int window_scale = 2;
};

struct ConfigError {
  // "machine.cfg:3: unknown key 'coom1'"; control characters quoted from
  // the file show as "\xNN".
  std::string message;
};

// Parses text as the file named source (for messages). Errors collect all
// bad lines; the result still holds every good value.
MachineFile ParseMachineConfig(const std::string& text, const std::filesystem::path& source,
                               std::vector<ConfigError>& errors);
// Finds and reads machine.cfg as described above; defaults when none exists.
// folder: where the TOLVAN folder's own machine.cfg is looked for (the
// current folder when empty).
MachineFile LoadMachineConfig(std::vector<ConfigError>& errors, const std::filesystem::path& folder = {});

// The virtual modem's phone book for a TOLVAN folder: the file machine.cfg
// names, else phonebook.txt in the folder (which need not exist).
inline constexpr const char* kDefaultPhoneBookName = "phonebook.txt";
std::filesystem::path PhoneBookPath(const MachineFile& file, const std::filesystem::path& folder);

// The folder holding the running program (/proc/self/exe's folder).
std::filesystem::path ProgramDir();
// The user's home folder ($HOME, else the password database).
std::filesystem::path HomeDir();
// An executable file of this name in a folder of $PATH.
bool FindInPath(const std::string& name, std::filesystem::path& found);
// Drive C:'s folder unless machine.cfg names one: a folder of its own,
// $XDG_DATA_HOME/tolvan/c (~/.local/share/tolvan/c), so that the setup's
// C:\TOLVAN, where downloads land, is never the folder TOLVAN is started in
// and holding its own files. MachineFromFile makes it, with its TOLVAN
// folder, when it does not exist yet.
std::filesystem::path DefaultDriveC();

// The host files no download may touch (MachineConfig::own_files): every
// place machine.cfg is looked for and the one read, the phone book (the
// named one, else phonebook.txt of the current folder), the
// speaker's recording and the printers' files, the programs, and the
// shipped files in the programs' folder and in each of shipped_dirs.
std::vector<std::filesystem::path> OwnHostFiles(const MachineFile& file, const std::filesystem::path& program_dir,
                                                const std::vector<std::filesystem::path>& shipped_dirs);

// The machine a parsed file describes, without its line backends (which
// BootProgram builds): drives with the defaults A: = the folder of
// shipped_dirs that holds the shipped files (program_dir when none does;
// see shipped_folders.h), C: = DefaultDriveC() and H: = home folder unless
// the file sets them, printers, line_speedup, the shipped folders, the own
// files, and the table of known programs (pc::dos::DefaultPrograms with
// the file's program.NAME entries taking precedence).
pc::MachineConfig MachineFromFile(const MachineFile& file, const std::filesystem::path& program_dir,
                                  const std::vector<std::filesystem::path>& shipped_dirs);

}  // namespace host
