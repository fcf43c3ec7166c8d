// DOS services: file handles, directories, drives, date and time, country
// data, program execution and the command interpreter, printer devices.
//
// Paths are DOS paths ("C:\TOLVAN\SETUP.SLS", "A:TOLVAN.XXX", "..\X.TXT")
// in code page 437; "\" and "/" both separate. They map to host paths through
// the drive map (MachineConfig::drives); each component is matched
// case-insensitively against what is on the host, as DOS does; a new file or
// folder takes the name as given (converted to UTF-8).
//
// A path may never leave its drive's folder: a ".." above the root fails
// with 3 (path not found), as DOS fails it, and an entry that is a symbolic
// link whose target lies outside the drive's folder is refused (3 when used
// as a folder, 5 as the last component). Names with "*" or "?" (outside
// FindFirst masks), ":" or control characters are invalid (3 for create,
// mkdir and as a folder, 2 otherwise).
//
// Host names as DOS sees them: a name is shown upper case in full, also
// when it is not a valid 8.3 name ("read me.markdown" is "READ ME.MARKDOWN");
// characters with no code page 437 form, bytes that are not valid UTF-8
// (platform/utf8.h) and those DOS reserves in paths ("\", "/", ":", "*",
// "?", control codes) show as "_"; trailing dots and blanks are dropped, and
// a name left empty, "." or ".." shows as "_". A path component matches a host entry with exactly that name
// first, else the entry whose shown name is equal (the lowest host name when
// several are), so every name FindFirst lists can be opened. Host entries
// whose name starts with "." carry the hidden attribute.
//
// Drives: MachineConfig::drives. The host's current folder at start is the
// DOS current directory: its drive is the one with the longest folder that
// holds it (the lowest letter on a tie); when no drive holds it, it becomes
// the root of a drive of its own, the first free letter from D upward.
//
// New files whose name ends in .EXE, .COM or .BAT get the executable bits
// (mode 0777 less the umask), so unpacked programs can be started.
//
// Functions return the DOS error code (0 = success): 2 file not found, 3
// path not found, 4 too many open files, 5 access denied, 6 invalid handle,
// 12 invalid access code, 15 invalid drive (functions that take a drive
// number; a path with an absent drive is 3), 16 remove current directory,
// 17 not the same device, 18 no more files, 21 device not ready, 25 seek
// error, 29 write fault (a printer that stopped taking data), 80 file
// exists. Every call is an interrupt window.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pc {
struct MachineConfig;
}

namespace pc::dos {

using Handle = uint16_t;
inline constexpr Handle kStdIn = 0, kStdOut = 1, kStdErr = 2;

inline constexpr uint16_t kErrInvalidFunction = 1, kErrFileNotFound = 2, kErrPathNotFound = 3,
                          kErrTooManyFiles = 4, kErrAccessDenied = 5, kErrInvalidHandle = 6,
                          kErrNoMemory = 8, kErrInvalidAccess = 12, kErrInvalidDrive = 15,
                          kErrCurrentDir = 16, kErrNotSameDevice = 17, kErrNoMoreFiles = 18,
                          kErrNotReady = 21, kErrSeek = 25, kErrWriteFault = 29,
                          kErrFileExists = 80;

// The handle table: 20 entries, as FILES=20. 0 (standard input: the
// keyboard), 1 and 2 (standard output and error: the console), 3 (AUX, no
// device behind it) and 4 (PRN = LPT1) are open from the start, as on DOS.
inline constexpr int kMaxHandles = 20;

// ---- Machine start-up ----
// Boot and ResetMachine run StartDos (a machine reset hook): it discards
// all previous state (closing every handle), takes the drive map and the
// program table from config and the current drive and directory from the
// host's current folder. StopDos closes every handle.
void StartDos(const MachineConfig& config);
void StopDos();

// Open modes (low bits of AL for function 3Dh).
inline constexpr uint8_t kRead = 0, kWrite = 1, kReadWrite = 2;
// Attributes.
inline constexpr uint8_t kAttrReadOnly = 0x01, kAttrHidden = 0x02, kAttrSystem = 0x04,
                         kAttrVolume = 0x08, kAttrDirectory = 0x10, kAttrArchive = 0x20;
// Seek origins.
inline constexpr uint8_t kSeekSet = 0, kSeekCur = 1, kSeekEnd = 2;

uint16_t Open(std::string_view path, uint8_t mode, Handle& handle);       // 3Dh
uint16_t Create(std::string_view path, uint8_t attr, Handle& handle);     // 3Ch (truncates)
uint16_t Close(Handle handle);                                            // 3Eh
uint16_t Read(Handle handle, void* buffer, uint16_t count, uint16_t& done);          // 3Fh
uint16_t Write(Handle handle, const void* buffer, uint16_t count, uint16_t& done);   // 40h; count 0 truncates
uint16_t Seek(Handle handle, int32_t offset, uint8_t origin, uint32_t& position);     // 42h
uint16_t Delete(std::string_view path);                                   // 41h
uint16_t Rename(std::string_view from, std::string_view to);              // 56h
uint16_t GetAttributes(std::string_view path, uint8_t& attr);             // 43h
// Packed DOS date ((year-1980)<<9 | month<<5 | day) and time (h<<11 | m<<5 | s/2).
uint16_t GetFileTime(Handle handle, uint16_t& date, uint16_t& time);      // 5700h
uint16_t SetFileTime(Handle handle, uint16_t date, uint16_t time);        // 5701h
// Character devices ("CON", "NUL", "PRN", "LPT1".."LPT3", in any folder and
// with any extension, "LPT1:" too) open like files. Printers print through
// platform/printer.h (MachineConfig::lpt); closing the last handle opened
// on one ends its print job (a "pipe:COMMAND" gets end of input and is
// waited for). A printer configured "none" fails the open with 21 (device
// not ready); a printer whose host side failed gives 29 on write.
bool IsDevice(Handle handle);

struct FindData {
  std::string name;     // as DOS shows it, upper case ("SETUP.SLS", "..")
  uint8_t attr = 0;
  uint16_t time = 0, date = 0;
  uint32_t size = 0;
  // Search state (the DTA's reserved part): every matching entry, shared
  // by copies (so keeping found entries is cheap), and the next to report.
  struct Entry {
    std::string name;
    uint8_t attr = 0;
    uint16_t time = 0, date = 0;
    uint32_t size = 0;
  };
  std::shared_ptr<const std::vector<Entry>> entries;
  size_t next = 0;
};
// 4Eh/4Fh: a mask with "*" and "?" in the last component, matched as DOS
// matches 8.3 names (name and extension apart, split at the last "."; "*"
// matches the rest of its part, "?" one character or none at the end of the
// part): "*.*" matches every name, "*" only names without extension.
// Attributes as DOS: hidden, system and directory entries only when asked
// for; subdirectories list "." and ".." first. Entries come sorted by name.
// 18 when nothing matches a mask with wildcards, 2 when a plain name is not
// there, 3 when the folder is missing; FindNext gives 18 at the end.
uint16_t FindFirst(std::string_view mask, uint8_t attr, FindData& found);
uint16_t FindNext(FindData& found);

uint16_t MkDir(std::string_view path);                // 39h (80 when the name exists)
uint16_t RmDir(std::string_view path);                // 3Ah
uint16_t ChDir(std::string_view path);                // 3Bh (also changes the host's current folder)
uint16_t GetCurrentDir(uint8_t drive, std::string& path);  // 47h: drive 0 = current, 1 = A; path without drive and leading "\"
uint8_t GetCurrentDrive();                            // 19h: 0 = A
uint8_t SetCurrentDrive(uint8_t drive);               // 0Eh: returns the number of drives (LASTDRIVE)
bool DriveExists(uint8_t drive);                      // 0 = A
// 36h: sectors per cluster, free clusters, bytes per sector, total clusters;
// error 15 for a drive that is not present.
uint16_t DiskFree(uint8_t drive, uint16_t& sectors_per_cluster, uint16_t& free_clusters,
                  uint16_t& bytes_per_sector, uint16_t& total_clusters);  // drive 0 = current, 1 = A

// Fully qualified DOS form of a path ("c:x.txt" -> "C:\TOLVAN\X.TXT").
uint16_t FullPath(std::string_view path, std::string& full);
// Host path of a DOS path (for handing files to host programs). The last
// component need not exist (it then takes the name as given).
uint16_t HostPath(std::string_view path, std::filesystem::path& host);
// The DOS path of a host file or folder that lies on a drive ("" when it
// lies on none); the inverse of HostPath.
std::string DosPathOf(const std::filesystem::path& host);
// A read-only file the package ships (a help file, the modem database), by
// its bare name: the name itself when the current directory holds it (or
// when it is nowhere to be found), else the DOS path of the first file of
// that name (matched case-insensitively) in the machine's shipped_dirs that
// lies on a drive, so that a folder of one's own needs no copies of them.
std::string ShippedFile(std::string_view name);

// ---- The package's own files ----
// Whatever a remote names, a received file must never replace, extend or
// resume a file the package itself reads or writes. The set holds the host
// files of MachineConfig::own_files and the DOS paths the programs add
// (their record files, help files, scroll-back, trace, capture and log
// files); a relative path is taken from the current directory when added.
// IsOwnFile is the one test every receiver makes: true when path names one
// of them as the resolver would open it (case-insensitively, also through a
// symbolic or hard link, and whether or not it exists yet).
void AddOwnFile(std::string_view path);
bool IsOwnFile(std::string_view path);

// ---- Date and time (2Ah, 2Ch) ----
void GetDate(uint16_t& year, uint8_t& month, uint8_t& day, uint8_t& weekday);
void GetTime(uint8_t& hour, uint8_t& minute, uint8_t& second, uint8_t& hundredths);

// ---- Version and country (30h, 38h) ----
void GetVersion(uint8_t& major, uint8_t& minor);      // this DOS: 5.0
struct CountryInfo {
  uint16_t code = 1;           // international dialling code of the country
  uint16_t date_format = 0;    // 0 M D Y, 1 D M Y, 2 Y M D
  std::string currency = "$";  // up to 4 characters
  char thousands = ',', decimal = '.', date_sep = '/', time_sep = ':';
  uint8_t currency_format = 0;
  uint8_t currency_digits = 2;
  uint8_t time_format = 0;     // bit 0: 24-hour clock
};
// Country data derived from the host's locale: the territory of the first
// of LC_ALL, LC_TIME, LANG that is set ("sv_SE.UTF-8" -> Sweden, 46) picks
// the country's DOS settings; "C", "POSIX" or an unknown territory give the
// United States (1). Currency symbols are in code page 437 ("\x9C" for the
// pound; "EUR" for the euro, which the code page lacks).
void GetCountryInfo(CountryInfo& info);
// The same for a given locale name (tests, and the toolkit's country list).
CountryInfo CountryInfoFor(std::string_view locale);

// ---- Programs ----
struct Command {
  // What follows COMSPEC /C, or a program name and its arguments for Exec.
  std::string text;
  // DOS file paths the program put on the command line; each reaches the host
  // as one quoted word (its host path), appended after text.
  std::vector<std::string> files;
  // 1..4: the child's stdin and stdout are that COM port's line (external
  // protocols); 0 = the child gets the user's terminal.
  int line_port = 0;
};
// The command interpreter (COMSPEC /C). The first word of text names the
// program: one of the table of known programs (MachineConfig::programs,
// matched upper case, with or without .COM/.EXE/.BAT) runs directly with the
// rest of text split on blanks as its arguments, followed by one argument
// per entry of files. The package's own programs (qs, tolvan, tolvan-install
// beside the running program) get DOS paths, as they resolve them through
// the same drive map; any other mapped program gets host paths: the files
// entries, and each argument word that names an existing file. Anything
// else runs as /bin/sh -c with text as given and each files entry appended
// as one single-quoted word holding its host path, so no file name can
// become a command.
//
// The child inherits the current folder and gets TOLVAN_MACHINE_CFG from
// the environment (BootProgram sets it). With line_port 1..4 its standard
// input and output are that COM port's line: the backend's DirectChildFd,
// or a pty whose master the machine relays to the backend until the child
// ends; TOLVAN_LINE names the child's end (a pty path, or /dev/fd/0). Its
// standard error stays on the user's terminal. The front end is suspended
// meanwhile, and SIGINT/SIGQUIT from the terminal reach only the child.
//
// Returns a DOS error code (2 when a known program's binary is missing or a
// files entry cannot be mapped, 3 for a bad path, 8 when no process could be
// started); the child's exit code is ExitCode() (128 + signal when killed).
uint16_t RunCommand(const Command& command);
// EXEC (4B00h) of one program with its argument text: a name of the table
// of known programs, or the DOS path of an executable host file.
uint16_t Exec(std::string_view program, std::string_view arguments);
// The user's interactive shell ($SHELL, else /bin/sh) on the host terminal,
// after printing banner there ("Type EXIT to return to TOLVAN").
uint16_t RunShell(std::string_view banner = {});
int ExitCode();  // 4Dh: the last child's exit code

// Procedures run just before every child program starts (RunCommand, Exec,
// RunShell), in the order they were added: the place to write out a file a
// child may read. Adding one twice adds it once; StartDos clears them.
using ChildStartProc = void (*)();
void AddChildStartProc(ChildStartProc proc);
void RemoveChildStartProc(ChildStartProc proc);

// The default table of known programs for a program folder: QS, QS.EXE and
// QSCROLL.EXE run qs, TOLVAN and TOLVAN.EXE run tolvan, INSTALL and
// INSTALL.EXE run tolvan-install, all from program_dir.
std::vector<std::pair<std::string, std::filesystem::path>> DefaultPrograms(
    const std::filesystem::path& program_dir);

}  // namespace pc::dos
