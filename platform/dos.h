// DOS services: file handles, directories, drives, date and time, country
// data, program execution and the command interpreter, printer devices.
//
// Paths are DOS paths ("C:\TOLVAN\SETUP.SLS", "A:TOLVAN.XXX", "..\X.TXT")
// in code page 437. They map to host paths through the drive map
// (machine.h); each component is matched case-insensitively against what
// is on the host, as DOS does; a new file or folder takes the name as given.
// A path may never leave its drive's root: ".." at the root stays at the
// root, as on DOS. Functions return the DOS error code (0 = success):
// 2 file not found, 3 path not found, 4 too many open files, 5 access
// denied, 6 invalid handle, 12 invalid access code, 15 invalid drive,
// 16 remove current directory, 18 no more files, 80 file exists.
// Every call is an interrupt window.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pc::dos {

using Handle = uint16_t;
inline constexpr Handle kStdIn = 0, kStdOut = 1, kStdErr = 2;

inline constexpr uint16_t kErrFileNotFound = 2, kErrPathNotFound = 3, kErrTooManyFiles = 4,
                          kErrAccessDenied = 5, kErrInvalidHandle = 6, kErrInvalidAccess = 12,
                          kErrInvalidDrive = 15, kErrCurrentDir = 16, kErrNoMoreFiles = 18,
                          kErrFileExists = 80;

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
// Character devices ("CON", "NUL", "PRN", "LPT1".."LPT3") open like files.
bool IsDevice(Handle handle);

struct FindData {
  std::string name;     // 8.3 as DOS shows it, upper case ("SETUP.SLS", "..")
  uint8_t attr = 0;
  uint16_t time = 0, date = 0;
  uint32_t size = 0;
  // Search state (the DTA's reserved part).
  std::vector<std::string> pending;
  std::filesystem::path dir;
  uint8_t search_attr = 0;
};
// 4Eh/4Fh: a mask with "*" and "?" in the last component; attributes as DOS
// (hidden, system and directory entries only when asked for).
uint16_t FindFirst(std::string_view mask, uint8_t attr, FindData& found);
uint16_t FindNext(FindData& found);

uint16_t MkDir(std::string_view path);                // 39h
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
// Host path of a DOS path (for handing files to host programs).
uint16_t HostPath(std::string_view path, std::filesystem::path& host);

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
// Country data derived from the host's locale (LC_ALL / LC_TIME / LANG).
void GetCountryInfo(CountryInfo& info);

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
// The command interpreter (COMSPEC /C): programs of the package's table of
// known programs ("QS.EXE", "QS", "QS.exe", "QSCROLL.EXE" ...) run directly
// from beside the running program; anything else goes to /bin/sh. The front
// end hands the terminal over meanwhile. Returns a DOS error code (2 when a
// known program's binary is missing, 8 when no process could be started);
// the child's exit code is ExitCode().
uint16_t RunCommand(const Command& command);
// EXEC (4B00h) of one program by name with its argument text.
uint16_t Exec(std::string_view program, std::string_view arguments);
// The user's interactive shell (COMSPEC without arguments).
uint16_t RunShell();
int ExitCode();  // 4Dh: the last child's exit code

}  // namespace pc::dos
