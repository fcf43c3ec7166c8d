// What a ZModem session reaches files through: the seam between the
// engine and the disk. The programs use DOS (zmodem_dos_files.h); a test
// may put a file in memory that fails where it wants.
//
// One file is open at a time: a session sends one, or receives one after
// another. Paths are DOS paths.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace tolvan::zmodem {

class ZFiles {
 public:
  struct Entry {
    std::string name;   // as the directory spells it
    uint32_t size = 0;
    uint16_t date = 0;  // DOS packed date and time
    uint16_t time = 0;
  };
  enum class Access { kRead, kWrite };

  virtual ~ZFiles() = default;

  // ---- Names ----
  // Something (a file or a folder) has that name.
  virtual bool Exists(std::string_view path, bool& folder) = 0;
  // The file (hidden, system and read-only ones too; no folder) the path
  // or mask names first.
  virtual bool Find(std::string_view path, Entry& entry) = 0;
  // One of the package's own files, never written from outside.
  virtual bool IsOwnFile(std::string_view path) = 0;
  // Free bytes on the current drive (0 when unknown).
  virtual uint32_t FreeBytes() = 0;

  // ---- The open file ----
  // Open an existing file or create an empty one; false when it cannot be
  // opened as a plain file (a device never is).
  virtual bool Open(std::string_view path, Access access) = 0;
  virtual bool Create(std::string_view path) = 0;
  virtual bool IsOpen() const = 0;
  // got < max at the end of the file; false on a read error.
  virtual bool Read(uint8_t* buffer, uint16_t max, uint16_t& got) = 0;
  // False unless all count bytes were written.
  virtual bool Write(const uint8_t* data, uint16_t count) = 0;
  virtual bool Seek(uint32_t position) = 0;
  virtual bool SeekEnd(uint32_t& end) = 0;
  virtual void SetTime(uint16_t date, uint16_t time) = 0;
  // Nothing when no file is open.
  virtual void Close() = 0;
};

}  // namespace tolvan::zmodem
