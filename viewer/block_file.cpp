// Block-buffered line reading over DOS handles (see block_file.h).
#include "viewer/block_file.h"

#include <algorithm>

#include "viewer/line_ends.h"

namespace qs {
namespace {

// Reads a file through one caller-owned buffer and hands out lines or positions from it. BlockFill
// loads the block at the DOS file pointer, and BlockReadLine and BlockSeek then set cursor and
// bytesLeft to say what is still unread. The pointer normally stands just behind the buffered
// block, so whatever moves it in between must bring it back. bufferSize stays 0 until an open
// succeeds, which is how the other calls recognise a closed file.
constexpr uint8_t kCr = line_ends::kCr, kLf = line_ends::kLf, kCtrlZ = 0x1A;

// The handles DOS opens for every program (stdin, stdout, stderr, aux, prn).
constexpr pc::dos::Handle kLastStandardHandle = 4;

// True when the DOS file pointer stands at the end of the file.
bool AtEndOfFile(pc::dos::Handle handle) {
  uint32_t here = 0, end = 0;
  if (pc::dos::Seek(handle, 0, pc::dos::kSeekCur, here) != 0) return false;
  if (pc::dos::Seek(handle, 0, pc::dos::kSeekEnd, end) != 0) return false;
  uint32_t ignored = 0;
  // The next BlockFill reads from the pointer, so the probe has to return it to where it was.
  pc::dos::Seek(handle, static_cast<int32_t>(here), pc::dos::kSeekSet, ignored);
  return here == end;
}

}  // namespace

void BlockOpen(BlockFile& file, std::string_view name, uint16_t bufferSize, uint8_t* buffer) {
  file = BlockFile{};
  if (bufferSize == 0) {
    file.status = kStatusZeroBlockSize;
    return;
  }
  pc::dos::Handle handle = 0;
  uint16_t error = pc::dos::Open(name, pc::dos::kRead, handle);
  if (error != 0) {
    file.status = static_cast<int16_t>(error);
    return;
  }
  file.handle = handle;
  file.buffer = buffer;
  file.bufferSize = bufferSize;
}

void BlockClose(BlockFile& file) {
  if (file.bufferSize == 0) return;
  pc::dos::Handle handle = file.handle;
  // The handle is copied first because this reset wipes it; a second close then finds bufferSize 0
  // and does nothing.
  file = BlockFile{};
  if (handle > kLastStandardHandle) pc::dos::Close(handle);
}

void BlockFill(BlockFile& file) {
  uint16_t count = 0;
  uint16_t error = pc::dos::Read(file.handle, file.buffer, file.bufferSize, count);
  if (error != 0) {
    file.status = static_cast<int16_t>(error);
    file.bytesValid = 0;
    return;
  }
  if (count == 0) {
    file.status = kStatusEndOfFile;
    file.bytesValid = 0;
    return;
  }
  ++file.blockNumber;
  // A short read can only be the last block, but a full one needs the probe: with 512-byte blocks,
  // a Ctrl-Z at offset 511 is kept when more bytes follow.
  if (file.buffer[count - 1] == kCtrlZ && (count < file.bufferSize || AtEndOfFile(file.handle)))
    --count;
  file.bytesValid = count;
  // A block holding nothing but the final Ctrl-Z counts as the end of the file.
  file.status = count == 0 ? kStatusEndOfFile : kStatusOk;
}

void BlockReadLine(BlockFile& file, std::string& destination) {
  destination.clear();
  bool gotText = false;
  file.status = kStatusOk;
  for (;;) {
    if (file.bytesLeft == 0) {
      BlockFill(file);
      if (file.status == kStatusEndOfFile) {
        // The data ends without a line end: what was read is the last line.
        if (gotText) file.status = kStatusOk;
        file.afterCr = false;
        return;
      }
      if (file.status != kStatusOk) return;
      file.cursor = 0;
      file.bytesLeft = file.bytesValid;
    }
    // The flag outlives a refill, so a CR as the last byte of one block still swallows the LF that
    // opens the next.
    if (file.afterCr) {
      file.afterCr = false;
      if (file.buffer[file.cursor] == kLf) {
        ++file.cursor;
        --file.bytesLeft;
        // Back to the top, since that LF may have been the last byte in the buffer.
        continue;
      }
    }
    const uint32_t from = file.cursor;
    const uint32_t end = static_cast<uint32_t>(line_ends::FindFirst(file.buffer, from, file.bytesValid));
    const size_t room = kMaxLineLength - destination.size();
    destination.append(reinterpret_cast<const char*>(file.buffer + from), std::min<size_t>(room, end - from));
    if (end > from) gotText = true;
    if (end < file.bytesValid) {
      file.afterCr = file.buffer[end] == kCr;
      file.cursor = static_cast<uint16_t>(end + 1);
      file.bytesLeft = static_cast<uint16_t>(file.bytesValid - file.cursor);
      return;
    }
    file.cursor = file.bytesValid;
    file.bytesLeft = 0;
  }
}

void BlockSeek(BlockFile& file, uint32_t position) {
  if (file.bufferSize == 0) {
    file.status = kStatusDivideByZero;
    return;
  }
  // With 512-byte blocks, position 1300 gives block 3 and offset 276.
  const uint32_t block = position / file.bufferSize + 1;
  const uint16_t offset = static_cast<uint16_t>(position % file.bufferSize);
  file.afterCr = false;
  // A target inside the buffered block needs no disk access.
  if (block != file.blockNumber || file.bytesValid == 0) {
    uint32_t ignored = 0;
    uint16_t error = pc::dos::Seek(file.handle, static_cast<int32_t>((block - 1) * file.bufferSize),
                                   pc::dos::kSeekSet, ignored);
    file.bytesLeft = 0;
    if (error != 0) {
      file.status = static_cast<int16_t>(error);
      file.blockNumber = 0;
      file.bytesValid = 0;
      return;
    }
    // One less than the target, because BlockFill counts up when it has read the block.
    file.blockNumber = block - 1;
    BlockFill(file);
    if (file.status != kStatusOk && file.status != kStatusEndOfFile) return;
  }
  // The position just behind the last byte is refused too.
  if (offset >= file.bytesValid) {
    file.status = kStatusReadPastEnd;
    file.bytesLeft = 0;
    return;
  }
  file.bytesLeft = static_cast<uint16_t>(file.bytesValid - offset);
  file.cursor = offset;
  file.status = kStatusOk;
}

uint32_t BlockPosition(const BlockFile& file) {
  if (file.blockNumber == 0) return 0;
  return (file.blockNumber - 1) * file.bufferSize + file.cursor;
}

uint32_t BlockFileSize(BlockFile& file) {
  if (file.bufferSize == 0) {
    file.status = kStatusDivideByZero;
    return 0;
  }
  // The buffer stays as it is; only the DOS file pointer travels and comes back.
  uint32_t here = 0, size = 0, ignored = 0;
  uint16_t error = pc::dos::Seek(file.handle, 0, pc::dos::kSeekCur, here);
  if (error == 0) error = pc::dos::Seek(file.handle, 0, pc::dos::kSeekEnd, size);
  if (error == 0) error = pc::dos::Seek(file.handle, static_cast<int32_t>(here), pc::dos::kSeekSet, ignored);
  file.status = static_cast<int16_t>(error);
  // An empty file also gives 0; status tells it from a failure.
  return error == 0 ? size : 0;
}

}  // namespace qs
