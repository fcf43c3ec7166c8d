// Buffered reading of the archive.
#include "installer/archive_reader.h"

#include <algorithm>
#include <cstring>

#include "installer/dos_handles.h"
#include "platform/dos.h"

namespace installer {

// Serves forward reads from a buffer that is refilled when used up. The DOS handle stands at
// start_ + count_, so nothing else may move it while the reader is in use.
ArchiveReader::ArchiveReader(uint16_t handle)
    : handle_(handle), buffer_(new uint8_t[kBufferSize]) {
  if (DosSeek(handle_, 0, pc::dos::kSeekSet) < 0) count_ = 0;
}

int32_t ArchiveReader::Read(uint8_t* out, uint32_t count) {
  uint32_t done = 0;
  while (done < count) {
    if (pos_ == count_) {
      // Moving start_ past the used buffer keeps position() right even if the read fails or finds
      // the end.
      start_ += count_;
      pos_ = count_ = 0;
      const int32_t got = DosRead(handle_, buffer_.get(), kBufferSize);
      if (got < 0) return done > 0 ? static_cast<int32_t>(done) : -1;
      if (got == 0) break;
      count_ = static_cast<uint32_t>(got);
    }
    const uint32_t n = std::min(count - done, count_ - pos_);
    std::memcpy(out + done, buffer_.get() + pos_, n);
    pos_ += n;
    done += n;
  }
  return static_cast<int32_t>(done);
}

bool ArchiveReader::SkipTo(uint32_t offset) {
  if (offset < position()) return false;  // never back: a walk must end
  // The buffer's end itself needs no seek: pos_ then equals count_ and the next Read refills.
  if (offset <= start_ + count_) {
    pos_ = offset - start_;
    return true;
  }
  if (DosSeek(handle_, static_cast<int32_t>(offset), pc::dos::kSeekSet) < 0) return false;
  start_ = offset;
  pos_ = count_ = 0;
  return true;
}

}  // namespace installer
