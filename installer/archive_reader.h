// The archive as the walk reads it: headers and member data through one
// buffer, so that small members cost one DOS read among several of them
// rather than several reads each. Read errors are reported by the DOS
// handle layer.
#pragma once
#include <cstdint>
#include <memory>

namespace installer {

class ArchiveReader {
 public:
  static constexpr uint32_t kBufferSize = 16384;

  explicit ArchiveReader(uint16_t handle);

  // Up to count bytes: the number read, fewer at the end of the file, -1
  // after a DOS error with nothing read.
  int32_t Read(uint8_t* out, uint32_t count);
  // Moves forward to the file offset; false after a DOS error, or for an
  // offset before the current position (a damaged size must not send the
  // walk back over what it has read).
  bool SkipTo(uint32_t offset);
  bool Skip(uint32_t count) { return SkipTo(position() + count); }
  uint32_t position() const { return start_ + pos_; }

 private:
  const uint16_t handle_;
  std::unique_ptr<uint8_t[]> buffer_;
  uint32_t start_ = 0;  // file offset of buffer_[0]
  uint32_t pos_ = 0, count_ = 0;
};

}  // namespace installer
