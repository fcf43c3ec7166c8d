// The language runtime's services the programs rely on: the error reports,
// the Crt console (standard output with its window and text attribute), key
// reading, and checked text and record files.
#pragma once
#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

#include "platform/dos.h"

namespace pc::rt {

// The caller's place in the source. clang 14 with this libstdc++ has no
// std::source_location (it lacks the builtin), so the fuzz build, which
// uses clang, gets an equivalent made from the older builtins.
#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
struct SourceLocation {
  static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                          unsigned line = __builtin_LINE()) {
    SourceLocation l;
    l.file_ = file;
    l.line_ = line;
    return l;
  }
  constexpr const char* file_name() const { return file_; }
  constexpr unsigned line() const { return line_; }
  constexpr unsigned column() const { return 0; }

 private:
  const char* file_ = "";
  unsigned line_ = 0;
};
#endif

// ---- Machine start-up ----
// Boot and ResetMachine run StartRuntime (a machine reset hook): the Crt
// window is the whole screen, TextAttr the attribute under the cursor (7
// when that is 0), standard output goes to the Crt writer, no key is half
// read, and the vectors that SwapVectors exchanges are saved.
void StartRuntime();

// ---- Program arguments (ParamCount / ParamStr) ----
// BootProgram stores main's arguments. ParamStr(0) is the program's own
// path; an argument that names an existing host file or folder lying on a
// drive comes back as its DOS path ("notes.txt" -> "C:\TOLVAN\NOTES.TXT"),
// any other in code page 437 as given.
void SetProgramArgs(int argc, char** argv);
int ParamCount();
std::string ParamStr(int index);

// ---- Error reports (run the exit chain, then end the process) ----
// "Runtime error N at SSSS:OOOO." where the address is derived from the
// calling source file and line (the same place gives the same address in
// every run). The line is written to the host's standard output after the
// exit chain has handed the terminal back; the exit code is N.
[[noreturn]] void RunError(uint16_t code,
                           SourceLocation where = SourceLocation::current());
// Heap overflow: runtime error 203.
[[noreturn]] void HeapError(SourceLocation where = SourceLocation::current());
// The report line RunError writes (without its line end).
std::string RunErrorText(uint16_t code, const SourceLocation& where);
// A line for the user's terminal once the program has ended and the exit
// chain has handed the terminal back (after a runtime error report).
void NoteAtExit(std::string line);
// Ends with RunError(code) when code is not 0; the usual companion of the
// file operations below ({$I+} behaviour).
inline void Check(uint16_t code, SourceLocation where = SourceLocation::current()) {
  if (code != 0) RunError(code, where);
}
// RunError for a failed operation on a known file: the report as it is,
// then a line that names the file and what the code means ("File
// setup.sls: read past its end (empty or too short)."), so that the user
// knows which file to look at.
[[noreturn]] void FileRunError(uint16_t code, std::string_view file,
                               SourceLocation where = SourceLocation::current());
inline void CheckFile(uint16_t code, std::string_view file,
                      SourceLocation where = SourceLocation::current()) {
  if (code != 0) FileRunError(code, file, where);
}
// The line FileRunError writes after the report (without its line end).
std::string FileErrorText(uint16_t code, std::string_view file);

// ---- Console ----
// Standard output goes to the Crt writer (honours Window and TextAttr; the
// default) or to DOS handle 1 (BIOS teletype output at the cursor; on the
// host's standard output while the screen is not shown). The Crt writer
// puts characters straight into video memory and keeps the BIOS cursor in
// step: CR to the window's left edge, LF one row down, BS one column left
// (not past the edge), BEL sounds; a full row wraps and the window scrolls
// up at its bottom, the new row blank in TextAttr.
enum class Output { kCrt, kDos };
void AssignOutput(Output output);
void Write(std::string_view text);  // code page 437 bytes
void WriteLn(std::string_view text = {});
void ClrScr();
void ClrEol();
void GotoXY(int x, int y);          // relative to the window, 1-based
int WhereX();
int WhereY();
void Window(int x1, int y1, int x2, int y2);  // absolute, 1-based; (1,1,80,25) = whole screen
uint8_t TextAttr();
void SetTextAttr(uint8_t attr);

bool KeyPressed();                  // a window; does not wait
bool KeyBuffered();                 // KeyPressed without the window: what came in so far
uint8_t ReadKey();                  // waits at the idle point; extended keys give 0, then the scan code

// The runtime's vector swap around child programs (its saved vectors and
// the program's change places).
void SwapVectors();

// ---- Files ----
bool FileExists(std::string_view path);  // any attribute but directory/volume

inline constexpr uint16_t kErrReadPastEnd = 100, kErrDiskWrite = 101, kErrNotOpen = 103,
                          kErrNotInput = 104, kErrNotOutput = 105, kErrHeap = 203;

// A text file (Pascal Text). Every operation returns a DOS/runtime error
// code: the DOS code for open and create failures, 100 reading past the end
// (ReadLn when Eof is already true), 101 a short write (disk full), 103 not
// open, 104 reading a file open for output, 105 writing one open for input.
// An empty name is standard input (Reset) or output (Rewrite, Append).
class TextFile {
 public:
  TextFile() = default;
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  void Assign(std::string_view path);
  uint16_t Reset();            // open for reading
  uint16_t Rewrite();          // create or empty, for writing
  uint16_t Append();           // open for writing at the end (a final Ctrl-Z is dropped)
  void SetBuffer(size_t bytes);  // output is written out whenever this many bytes wait
  // One line without its end (CR LF, LF or CR), cut at 255 characters; the
  // rest of a longer line is skipped. A Ctrl-Z ends the file.
  uint16_t ReadLn(std::string& line);
  bool Eof();
  uint16_t Write(std::string_view text);
  uint16_t WriteLn(std::string_view text = {});
  uint16_t Flush();
  uint16_t Close();
  bool IsOpen() const { return open_; }
  // Output bytes that fit before the buffer is next written out (at least 1).
  size_t RoomInBuffer() const { return buffer_limit_ - buffer_.size(); }

 private:
  std::string path_;
  dos::Handle handle_ = 0;
  bool open_ = false, writing_ = false, standard_ = false;
  std::string buffer_;  // data read and not yet taken, or output not yet written
  size_t buffer_limit_ = 128;
  size_t read_pos_ = 0;
  bool eof_seen_ = false;
  uint16_t Fill();
  uint16_t Drain(size_t keep);  // writes out all but keep bytes of buffer_
  void Opened(dos::Handle handle, bool writing, bool standard);
};

// A file of fixed-size records (Pascal "file of T" / untyped file).
class RecordFile {
 public:
  RecordFile() = default;
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  void Assign(std::string_view path);
  uint16_t Reset(uint16_t record_size);    // open existing, read/write
  uint16_t Rewrite(uint16_t record_size);  // create or empty
  // Whole records; a short read is error 100, a short write 101. Reset
  // opens read/write, as Pascal's default file mode does.
  uint16_t Read(void* records, uint16_t count = 1);
  uint16_t Write(const void* records, uint16_t count = 1);
  // Partial transfers: done = records actually moved.
  uint16_t BlockRead(void* records, uint16_t count, uint16_t& done);
  uint16_t Seek(uint32_t record);
  uint16_t Size(uint32_t& records);
  uint16_t Position(uint32_t& record);
  uint16_t Truncate();
  uint16_t Close();
  bool IsOpen() const { return open_; }

 private:
  std::string path_;
  dos::Handle handle_ = 0;
  uint16_t record_size_ = 128;
  bool open_ = false;
};

// Deletes a file (Pascal Erase); returns the DOS code.
uint16_t Erase(std::string_view path);

}  // namespace pc::rt
