// The ZModem file seam on DOS.
#include "transfer/zmodem_dos_files.h"

namespace tolvan::zmodem {

namespace dos = pc::dos;

bool DosFiles::Exists(std::string_view path, bool& folder) {
  uint8_t attr = 0;
  // folder is left untouched when the path is not found, so it has meaning only after a true
  // result.
  if (dos::GetAttributes(path, attr) != 0) return false;
  folder = (attr & dos::kAttrDirectory) != 0;
  return true;
}

bool DosFiles::Find(std::string_view path, Entry& entry) {
  dos::FindData found;
  // Hidden, system and read-only files match as well as plain ones. The directory attribute is not
  // asked for, so folders are not found here.
  if (dos::FindFirst(path, dos::kAttrHidden | dos::kAttrSystem | dos::kAttrReadOnly, found) != 0) return false;
  entry = {found.name, found.size, found.date, found.time};
  return true;
}

bool DosFiles::IsOwnFile(std::string_view path) { return dos::IsOwnFile(path); }

uint32_t DosFiles::FreeBytes() {
  uint16_t spc = 0, free_clusters = 0, bps = 0, total = 0;
  // A failed query reports 0, which a caller cannot tell from a full disk.
  if (dos::DiskFree(0, spc, free_clusters, bps, total) != 0) return 0;
  // Widened before multiplying, so the product is formed in 32 bits: 8 sectors, 10000 clusters and
  // 512 bytes give 40960000.
  return static_cast<uint32_t>(spc) * free_clusters * bps;
}

bool DosFiles::Keep(dos::Handle handle) {
  if (dos::IsDevice(handle)) {  // the resolver opens none, but never write to one
    dos::Close(handle);
    return false;
  }
  handle_ = handle;
  open_ = true;
  return true;
}

bool DosFiles::Open(std::string_view path, Access access) {
  // The previous file is closed first, even if the new one then fails to open.
  Close();
  dos::Handle handle = 0;
  if (dos::Open(path, access == Access::kRead ? dos::kRead : dos::kWrite, handle) != 0) return false;
  return Keep(handle);
}

bool DosFiles::Create(std::string_view path) {
  Close();
  dos::Handle handle = 0;
  if (dos::Create(path, 0, handle) != 0) return false;
  return Keep(handle);
}

bool DosFiles::Read(uint8_t* buffer, uint16_t max, uint16_t& got) {
  got = 0;
  return open_ && dos::Read(handle_, buffer, max, got) == 0;
}

bool DosFiles::Write(const uint8_t* data, uint16_t count) {
  uint16_t done = 0;
  // DOS reports a full disk as a successful write with a smaller count, so the count is compared
  // too.
  return open_ && dos::Write(handle_, data, count, done) == 0 && done == count;
}

bool DosFiles::Seek(uint32_t position) {
  uint32_t at = 0;
  return open_ && dos::Seek(handle_, static_cast<int32_t>(position), dos::kSeekSet, at) == 0;
}

bool DosFiles::SeekEnd(uint32_t& end) { return open_ && dos::Seek(handle_, 0, dos::kSeekEnd, end) == 0; }

void DosFiles::SetTime(uint16_t date, uint16_t time) {
  if (open_) dos::SetFileTime(handle_, date, time);
}

void DosFiles::Close() {
  // open_ decides, not the handle, since 0 is a valid DOS handle. Clearing it makes a second call,
  // such as the destructor's, do nothing.
  if (open_) dos::Close(handle_);
  open_ = false;
}

}  // namespace tolvan::zmodem
