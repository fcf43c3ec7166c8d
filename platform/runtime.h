// The language runtime's services the programs rely on: the error reports,
// the Crt console (standard output with its window and text attribute), key
// reading, and checked text and record files.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos.h"

namespace pc::rt {

// ---- Error reports (run the exit chain, then end the process) ----
// "Runtime error N at SSSS:OOOO." on standard output, exit code N.
[[noreturn]] void RunError(uint16_t code);
// Heap overflow: runtime error 203.
[[noreturn]] void HeapError();
// Ends with RunError(code) when code is not 0; the usual companion of the
// file operations below ({$I+} behaviour).
inline void Check(uint16_t code) {
  if (code != 0) RunError(code);
}

// ---- Console ----
// Standard output goes to the Crt writer (honours Window and TextAttr; the
// default) or to DOS handle 1 (BIOS teletype output at the cursor).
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
uint8_t LastMode();                 // video mode at start-up

bool KeyPressed();                  // a window; does not wait
uint8_t ReadKey();                  // waits at the idle point; extended keys give 0, then the scan code

// The runtime's vector swap around child programs (its saved vectors and
// the program's change places).
void SwapVectors();

// ---- Files ----
bool FileExists(std::string_view path);  // any attribute but directory/volume

// A text file (Pascal Text). Every operation returns a DOS/runtime error
// code: the DOS code for open and create failures, 100 reading past the end,
// 101 a failed write, 103 not open.
class TextFile {
 public:
  TextFile() = default;
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  void Assign(std::string_view path);
  uint16_t Reset();            // open for reading
  uint16_t Rewrite();          // create or empty, for writing
  uint16_t Append();           // open for writing at the end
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

 private:
  std::string path_;
  dos::Handle handle_ = 0;
  bool open_ = false, writing_ = false;
  std::string buffer_;
  size_t buffer_limit_ = 128;
  size_t read_pos_ = 0;
  bool eof_seen_ = false;
  uint16_t Fill();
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
  // Whole records; a short read is error 100, a short write 101.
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
