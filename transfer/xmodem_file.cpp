// The transfer's file on DOS handles.
#include "transfer/xmodem_file.h"

#include "platform/runtime.h"

namespace tolvan {

// Wraps one DOS handle: a successful open or create sets the flag that lets Close act, so a second
// close does nothing. Size, Read and Write do not test the flag and need a successful open first.
XmodemFile::~XmodemFile() { Close(); }

bool XmodemFile::OpenForReading(std::string_view path) {
  if (path.empty()) return false;
  open_ = pc::dos::Open(path, pc::dos::kRead, handle_) == 0;
  return open_;
}

bool XmodemFile::Create(std::string_view path) {
  if (path.empty()) return false;
  open_ = pc::dos::Create(path, 0, handle_) == 0;
  return open_;
}

uint32_t XmodemFile::Size() {
  uint32_t here = 0, end = 0, back = 0;
  pc::rt::Check(pc::dos::Seek(handle_, 0, pc::dos::kSeekCur, here));
  pc::rt::Check(pc::dos::Seek(handle_, 0, pc::dos::kSeekEnd, end));
  // Back to the old position, so the next read continues where it was.
  pc::rt::Check(pc::dos::Seek(handle_, static_cast<int32_t>(here), pc::dos::kSeekSet, back));
  return end;
}

uint16_t XmodemFile::Read(uint8_t* buffer, uint16_t count) {
  uint16_t done = 0;
  pc::rt::Check(pc::dos::Read(handle_, buffer, count, done));
  return done;
}

void XmodemFile::Write(const uint8_t* data, uint16_t count) {
  uint16_t done = 0;
  pc::rt::Check(pc::dos::Write(handle_, data, count, done));
  // DOS reports a full disk as a short count without an error code.
  if (done != count) pc::rt::RunError(pc::rt::kErrDiskWrite);
}

void XmodemFile::Close() {
  if (!open_) return;
  open_ = false;
  pc::dos::Close(handle_);
}

}  // namespace tolvan
