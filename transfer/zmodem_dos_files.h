// The ZModem file seam on the machine's DOS: what the programs use.
#pragma once
#include "platform/dos.h"
#include "transfer/zmodem_files.h"

namespace tolvan::zmodem {

class DosFiles : public ZFiles {
 public:
  DosFiles() = default;
  ~DosFiles() override { Close(); }
  DosFiles(const DosFiles&) = delete;
  DosFiles& operator=(const DosFiles&) = delete;

  bool Exists(std::string_view path, bool& folder) override;
  bool Find(std::string_view path, Entry& entry) override;
  bool IsOwnFile(std::string_view path) override;
  uint32_t FreeBytes() override;

  bool Open(std::string_view path, Access access) override;
  bool Create(std::string_view path) override;
  bool IsOpen() const override { return open_; }
  bool Read(uint8_t* buffer, uint16_t max, uint16_t& got) override;
  bool Write(const uint8_t* data, uint16_t count) override;
  bool Seek(uint32_t position) override;
  bool SeekEnd(uint32_t& end) override;
  void SetTime(uint16_t date, uint16_t time) override;
  void Close() override;

 private:
  // A handle just opened: kept, unless it is a device.
  bool Keep(pc::dos::Handle handle);

  pc::dos::Handle handle_ = 0;
  bool open_ = false;
};

}  // namespace tolvan::zmodem
