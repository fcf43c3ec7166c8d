// The file of an XModem transfer: a DOS handle closed on every way out.
// Reading, writing and the size are checked by the runtime: a failure ends
// the program with its I/O error report.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/dos.h"

namespace tolvan {

class XmodemFile {
 public:
  XmodemFile() = default;
  ~XmodemFile();
  XmodemFile(const XmodemFile&) = delete;
  XmodemFile& operator=(const XmodemFile&) = delete;

  // False when the name is empty or DOS refuses the file.
  bool OpenForReading(std::string_view path);
  bool Create(std::string_view path);  // an existing file is emptied
  uint32_t Size();
  uint16_t Read(uint8_t* buffer, uint16_t count);  // bytes read (0 at the end)
  void Write(const uint8_t* data, uint16_t count);
  void Close();

 private:
  pc::dos::Handle handle_ = 0;
  bool open_ = false;
};

}  // namespace tolvan
