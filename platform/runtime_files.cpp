// The runtime's checked files: text files with line reading and buffered
// output, files of fixed-size records, and the file helpers.
#include <algorithm>

#include "platform/runtime.h"

namespace pc::rt {

// Implements text files and record files over DOS handles, reporting results as error codes. A
// TextFile uses one buffer for either direction: Fill loads the next block for Eof and ReadLn,
// which take bytes at read_pos_, while Write appends and Drain sends the bytes out. Reset, Rewrite
// and Append end in Opened, which sets the direction and clears what the last use left. RecordFile
// has no buffer; its transfers go through Transfer, and byte offsets are divided by the record
// size to count records.
constexpr size_t kMaxLine = 255;
constexpr uint8_t kCtrlZ = 0x1A;

// ---- TextFile ----

TextFile::~TextFile() {
  // The result of Close is lost here; a caller that must know whether the last output was written
  // has to call Close itself.
  if (open_) Close();
}

void TextFile::Assign(std::string_view path) { path_ = std::string(path); }

void TextFile::Opened(dos::Handle handle, bool writing, bool standard) {
  handle_ = handle;
  open_ = true;
  writing_ = writing;
  standard_ = standard;
  buffer_.clear();
  read_pos_ = 0;
  eof_seen_ = false;
}

uint16_t TextFile::Reset() {
  if (open_) Close();
  if (path_.empty()) {
    Opened(dos::kStdIn, false, true);
    return 0;
  }
  dos::Handle h;
  if (uint16_t err = dos::Open(path_, dos::kRead, h)) return err;
  Opened(h, false, false);
  return 0;
}

uint16_t TextFile::Rewrite() {
  if (open_) Close();
  if (path_.empty()) {
    Opened(dos::kStdOut, true, true);
    return 0;
  }
  dos::Handle h;
  if (uint16_t err = dos::Create(path_, 0, h)) return err;
  Opened(h, true, false);
  return 0;
}

uint16_t TextFile::Append() {
  if (open_) Close();
  if (path_.empty()) {
    Opened(dos::kStdOut, true, true);
    return 0;
  }
  dos::Handle h;
  uint16_t err = dos::Open(path_, dos::kReadWrite, h);
  // Reading is wanted for the Ctrl-Z search below, so write-only access is just the second choice.
  // If the tail then cannot be read, the text is added at the plain end.
  if (err == dos::kErrAccessDenied) err = dos::Open(path_, dos::kWrite, h);
  if (err) return err;
  uint32_t size = 0, pos = 0;
  if ((err = dos::Seek(h, 0, dos::kSeekEnd, size)) != 0) {
    dos::Close(h);
    return err;
  }
  // A Ctrl-Z in the last 128 bytes ends the text; new lines go before it.
  if (!dos::IsDevice(h) && size > 0) {
    // A file of 1000 bytes is searched from 872, one of 50 bytes from 0, so the piece always fits
    // in tail.
    const uint32_t from = size > 128 ? size - 128 : 0;
    char tail[128];
    uint16_t got = 0;
    if (dos::Seek(h, static_cast<int32_t>(from), dos::kSeekSet, pos) == 0 &&
        dos::Read(h, tail, static_cast<uint16_t>(size - from), got) == 0) {
      const char* z = std::find(tail, tail + got, static_cast<char>(kCtrlZ));
      uint16_t none = 0;
      if (z != tail + got) {
        dos::Seek(h, static_cast<int32_t>(from + (z - tail)), dos::kSeekSet, pos);
        // A DOS write of zero bytes cuts the file at its position: a Ctrl-Z at index 100 of that
        // 1000-byte file leaves 972 bytes.
        dos::Write(h, nullptr, 0, none);
      }
    }
    // The search moved the file position, so it is set to the end again, which may now be the cut.
    dos::Seek(h, 0, dos::kSeekEnd, pos);
  }
  Opened(h, true, false);
  return 0;
}

// The minimum of 1 keeps the modulo in Write from dividing by zero.
void TextFile::SetBuffer(size_t bytes) { buffer_limit_ = std::max<size_t>(1, bytes); }

uint16_t TextFile::Fill() {
  buffer_.resize(4096);
  uint16_t done = 0;
  const uint16_t err = dos::Read(handle_, buffer_.data(), static_cast<uint16_t>(buffer_.size()), done);
  // An empty buffer after a successful read is how the callers recognise the end of the file.
  buffer_.resize(err ? 0 : done);
  read_pos_ = 0;
  return err;
}

bool TextFile::Eof() {
  if (!open_ || writing_) return true;
  if (eof_seen_) return true;
  // The answer depends on the next byte, so this may read a block; the byte stays in the buffer
  // for ReadLn.
  if (read_pos_ >= buffer_.size() && (Fill() != 0 || buffer_.empty())) {
    eof_seen_ = true;
    return true;
  }
  if (static_cast<uint8_t>(buffer_[read_pos_]) == kCtrlZ) eof_seen_ = true;
  return eof_seen_;
}

uint16_t TextFile::ReadLn(std::string& line) {
  line.clear();
  if (!open_) return kErrNotOpen;
  if (writing_) return kErrNotInput;
  if (Eof()) return kErrReadPastEnd;
  for (;;) {
    if (read_pos_ >= buffer_.size()) {
      if (uint16_t err = Fill()) return err;
      // The file ended inside a line: what was gathered counts as a line, and the next call
      // reports 100.
      if (buffer_.empty()) return 0;
    }
    const auto ch = static_cast<uint8_t>(buffer_[read_pos_]);
    if (ch == kCtrlZ) {
      eof_seen_ = true;
      return 0;
    }
    ++read_pos_;
    if (ch == '\n') return 0;
    if (ch == '\r') {
      // A CR LF pair is one line end, also when the LF is in the next block.
      if (read_pos_ >= buffer_.size()) {
        if (uint16_t err = Fill()) return err;
      }
      // The size is tested again because Fill may have met the end of the file right after the CR.
      if (read_pos_ < buffer_.size() && buffer_[read_pos_] == '\n') ++read_pos_;
      return 0;
    }
    // Excess characters are consumed but not stored: a 300-character line gives 255, and the next
    // call starts on the following line.
    if (line.size() < kMaxLine) line += static_cast<char>(ch);
  }
}

uint16_t TextFile::Drain(size_t keep) {
  size_t off = 0;
  // keep must not exceed the buffer's size, or the subtraction wraps.
  const size_t end = buffer_.size() - keep;
  uint16_t result = 0;
  while (off < end) {
    // The count has to fit 16 bits: 70000 bytes go out as 65520 and 4480.
    const auto count = static_cast<uint16_t>(std::min<size_t>(end - off, 0xFFF0));
    uint16_t done = 0;
    if (uint16_t err = dos::Write(handle_, buffer_.data() + off, count, done)) {
      result = err;
      break;
    }
    if (done < count) {
      result = kErrDiskWrite;
      break;
    }
    off += count;
  }
  // What could not be written is dropped, as the runtime's buffer is reused.
  buffer_.erase(0, end);
  return result;
}

uint16_t TextFile::Write(std::string_view text) {
  if (!open_) return kErrNotOpen;
  if (!writing_) return kErrNotOutput;
  buffer_.append(text);
  if (buffer_.size() < buffer_limit_) return 0;
  // Only whole multiples of the limit go out: with a limit of 128 and 300 bytes waiting, 256 are
  // written and 44 stay.
  return Drain(buffer_.size() % buffer_limit_);
}

uint16_t TextFile::WriteLn(std::string_view text) {
  if (uint16_t err = Write(text)) return err;
  return Write("\r\n");
}

uint16_t TextFile::Flush() {
  if (!open_) return kErrNotOpen;
  return writing_ ? Drain(0) : 0;
}

uint16_t TextFile::Close() {
  if (!open_) return kErrNotOpen;
  // Output is drained while the handle is still open, and a drain error takes precedence over a
  // close error.
  uint16_t err = writing_ ? Drain(0) : 0;
  // Standard input and output were not opened here, so their handles are left open.
  if (!standard_) {
    const uint16_t close_err = dos::Close(handle_);
    if (err == 0) err = close_err;
  }
  open_ = false;
  buffer_.clear();
  return err;
}

// ---- RecordFile ----

RecordFile::~RecordFile() {
  if (open_) Close();
}

void RecordFile::Assign(std::string_view path) { path_ = std::string(path); }

uint16_t RecordFile::Reset(uint16_t record_size) {
  if (open_) Close();
  dos::Handle h;
  if (uint16_t err = dos::Open(path_, dos::kReadWrite, h)) return err;
  handle_ = h;
  // Size 0 becomes 128, which also keeps the later divisions by record_size_ valid.
  record_size_ = record_size != 0 ? record_size : 128;
  open_ = true;
  return 0;
}

uint16_t RecordFile::Rewrite(uint16_t record_size) {
  if (open_) Close();
  dos::Handle h;
  if (uint16_t err = dos::Create(path_, 0, h)) return err;
  handle_ = h;
  record_size_ = record_size != 0 ? record_size : 128;
  open_ = true;
  return 0;
}

namespace {
// Moves bytes in pieces DOS can take; done = bytes moved.
template <typename Op, typename Ptr>
uint16_t Transfer(Op op, dos::Handle handle, Ptr data, uint32_t bytes, uint32_t& done) {
  done = 0;
  while (done < bytes) {
    const auto count = static_cast<uint16_t>(std::min<uint32_t>(bytes - done, 0xFFF0));
    uint16_t moved = 0;
    if (uint16_t err = op(handle, data + done, count, moved)) return err;
    done += moved;
    // A short piece ends the transfer without an error; the callers compare done with what they
    // asked for.
    if (moved < count) break;
  }
  return 0;
}
}  // namespace

uint16_t RecordFile::Read(void* records, uint16_t count) {
  uint16_t done = 0;
  if (uint16_t err = BlockRead(records, count, done)) return err;
  return done < count ? kErrReadPastEnd : 0;
}

uint16_t RecordFile::BlockRead(void* records, uint16_t count, uint16_t& done) {
  done = 0;
  if (!open_) return kErrNotOpen;
  uint32_t bytes = 0;
  const uint16_t err = Transfer(dos::Read, handle_, static_cast<uint8_t*>(records),
                                static_cast<uint32_t>(count) * record_size_, bytes);
  // Rounds down to whole records: 300 bytes at size 128 give 2, though the file position has moved
  // by all 300.
  done = static_cast<uint16_t>(bytes / record_size_);
  return err;
}

uint16_t RecordFile::Write(const void* records, uint16_t count) {
  if (!open_) return kErrNotOpen;
  const uint32_t bytes = static_cast<uint32_t>(count) * record_size_;
  uint32_t done = 0;
  if (uint16_t err = Transfer(dos::Write, handle_, static_cast<const uint8_t*>(records), bytes, done)) {
    return err;
  }
  return done < bytes ? kErrDiskWrite : 0;
}

uint16_t RecordFile::Seek(uint32_t record) {
  if (!open_) return kErrNotOpen;
  uint32_t pos = 0;
  return dos::Seek(handle_, static_cast<int32_t>(record * record_size_), dos::kSeekSet, pos);
}

uint16_t RecordFile::Size(uint32_t& records) {
  if (!open_) return kErrNotOpen;
  uint32_t here = 0, end = 0, back = 0;
  // The size is found by seeking to the end, so the position is noted first and restored
  // afterwards.
  if (uint16_t err = dos::Seek(handle_, 0, dos::kSeekCur, here)) return err;
  if (uint16_t err = dos::Seek(handle_, 0, dos::kSeekEnd, end)) return err;
  if (uint16_t err = dos::Seek(handle_, static_cast<int32_t>(here), dos::kSeekSet, back)) return err;
  records = end / record_size_;
  return 0;
}

uint16_t RecordFile::Position(uint32_t& record) {
  if (!open_) return kErrNotOpen;
  uint32_t here = 0;
  if (uint16_t err = dos::Seek(handle_, 0, dos::kSeekCur, here)) return err;
  record = here / record_size_;
  return 0;
}

uint16_t RecordFile::Truncate() {
  if (!open_) return kErrNotOpen;
  uint16_t done = 0;
  // The zero-byte write cuts the file at the current position, so Seek to the first record to drop
  // beforehand.
  return dos::Write(handle_, nullptr, 0, done);
}

uint16_t RecordFile::Close() {
  if (!open_) return kErrNotOpen;
  // Cleared before the close, so a failed close is not tried again by the destructor.
  open_ = false;
  return dos::Close(handle_);
}

// ---- Helpers ----

bool FileExists(std::string_view path) {
  uint8_t attr = 0;
  // A failed query, as for a missing file, also counts as false.
  return dos::GetAttributes(path, attr) == 0 && (attr & (dos::kAttrDirectory | dos::kAttrVolume)) == 0;
}

uint16_t Erase(std::string_view path) { return dos::Delete(path); }

}  // namespace pc::rt
