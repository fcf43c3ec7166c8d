// The line-addressed reader (see line_reader.h).
#include "viewer/line_reader.h"

#include <algorithm>
#include <cstdint>

#include "viewer/line_ends.h"
#include "viewer/viewer_heap.h"

namespace qs {
namespace {

constexpr uint8_t kCr = line_ends::kCr, kLf = line_ends::kLf;

// The block size to ask for: the requested one when the heap has more than
// that, else the largest block there is.
uint16_t ChooseBlockSize(uint16_t requested) {
  uint32_t largest = heap::MaxAvail();
  return static_cast<uint16_t>(requested < largest ? requested : std::min<uint32_t>(largest, 0xFFFF));
}

// Widens the block when the file would need more index entries than there
// may be, as far as kMaxBlockSize and the heap allow.
void WidenBlockFor(LineReader& reader, uint32_t fileSize) {
  const uint32_t needed = fileSize / kMaxIndexEntries + 1;
  if (needed <= reader.bufferSize) return;
  uint32_t size = (needed + kBlockSizeStep - 1) / kBlockSizeStep * kBlockSizeStep;
  size = std::min<uint32_t>(size, kMaxBlockSize);
  if (size <= reader.bufferSize) return;
  auto* wider = static_cast<uint8_t*>(heap::Get(size));
  if (wider == nullptr) return;
  heap::Release(reader.blockBuffer, reader.bufferSize);
  reader.blockBuffer = reader.file.buffer = wider;
  reader.bufferSize = reader.file.bufferSize = static_cast<uint16_t>(size);
}

// Positions the block file at a line start taken from the index. The byte
// before it tells whether a LF standing there is the rest of a CR LF pair.
void SeekLineStart(BlockFile& file, uint32_t offset) {
  if (offset == 0) {
    BlockSeek(file, 0);
    return;
  }
  BlockSeek(file, offset - 1);
  if (file.status != kStatusOk) return;
  const uint8_t before = file.buffer[file.cursor];
  ++file.cursor;
  --file.bytesLeft;
  file.afterCr = before == kCr;
}

// True when the file has a byte after the block in the buffer. The block
// is then forgotten, so the next seek reads it again from its place.
bool MoreToRead(BlockFile& file) {
  uint8_t byte = 0;
  uint16_t count = 0;
  const bool more = pc::dos::Read(file.handle, &byte, 1, count) == 0 && count == 1;
  file.blockNumber = 0;
  file.bytesValid = 0;
  return more;
}

// Reads the whole file once: counts its lines and fills the index, with the
// line ends BlockReadLine finds (CR, LF, CR LF as one), without copying the
// lines. After a line, an entry is made when the reading has entered a block
// that has no entry yet; it holds the number of the next line and
// BlockPosition after the line. The line ends of 64 bytes are found at once;
// they are visited one by one only where an entry is due or near the end of
// what the index covers, and otherwise just counted.
void CountLines(LineReader& reader) {
  BlockFile& file = reader.file;
  const uint64_t covered = static_cast<uint64_t>(reader.indexEntries) * reader.bufferSize;
  bool crBefore = false;  // the byte before the next 64 is a CR
  uint8_t lastByte = kLf;
  uint64_t dataEnd = 0;
  // One line ends, the next starting at `next`; false when the index covers no more.
  auto lineEnded = [&](uint64_t next, bool lfFollows) {
    ++reader.lineCount;
    if (reader.indexFilled < file.blockNumber && reader.indexFilled < reader.indexEntries) {
      reader.index[reader.indexFilled] = {reader.lineCount + 1, static_cast<uint32_t>(next)};
      ++reader.indexFilled;
    }
    const uint64_t start = next + (lfFollows ? 1 : 0);
    if (start < covered) return true;
    reader.cut = start < dataEnd || MoreToRead(file);
    return false;
  };
  for (;;) {
    BlockFill(file);
    if (file.status == kStatusEndOfFile) break;
    if (file.status != kStatusOk) return;
    const uint8_t* data = file.buffer;
    const size_t size = file.bytesValid;
    const uint64_t blockStart = static_cast<uint64_t>(file.blockNumber - 1) * reader.bufferSize;
    dataEnd = blockStart + size;
    const bool nearEdge = dataEnd + 1 >= covered;
    auto entryDue = [&] {
      return reader.indexFilled < file.blockNumber && reader.indexFilled < reader.indexEntries;
    };
    // Line ends one by one while an entry is due or the index's end is near.
    size_t chunk = 0;
    for (; chunk < size && (nearEdge || entryDue()); chunk += 64) {
      const size_t count = std::min<size_t>(64, size - chunk);
      uint64_t cr, lf;
      line_ends::Masks64(data + chunk, count, cr, lf);
      uint64_t ends = line_ends::Ends(cr, lf, crBefore);
      crBefore = (cr >> (count - 1)) & 1;
      for (; ends != 0; ends &= ends - 1) {
        const size_t at = chunk + static_cast<size_t>(__builtin_ctzll(ends));
        const bool lfFollows = data[at] == kCr && at + 1 < size && data[at + 1] == kLf;
        if (!lineEnded(blockStart + at + 1, lfFollows)) {
          file.status = kStatusOk;
          file.cursor = file.bytesLeft = 0;
          return;
        }
      }
    }
    // The rest of the block is only counted.
    if (chunk < size) {
      const size_t whole = (size - chunk) / 64;
      reader.lineCount += line_ends::CountEnds(data + chunk, whole, crBefore);
      chunk += whole * 64;
      if (chunk < size) {
        uint64_t cr, lf;
        line_ends::Masks64(data + chunk, size - chunk, cr, lf);
        reader.lineCount += line_ends::CountBits(line_ends::Ends(cr, lf, crBefore));
        crBefore = (cr >> (size - chunk - 1)) & 1;
      }
    }
    if (size > 0) lastByte = data[size - 1];
  }
  // Text after the last line end is the last line.
  if (!line_ends::IsEnd(lastByte)) lineEnded(dataEnd, false);
  file.status = kStatusOk;
}

// The filled entry to start reading from for line n: the last one whose
// line is n or before.
const LineIndexEntry& EntryFor(const LineReader& reader, int32_t n) {
  const LineIndexEntry* first = reader.index;
  const LineIndexEntry* last = reader.index + reader.indexFilled;
  const LineIndexEntry* after =
      std::upper_bound(first, last, n, [](int32_t line, const LineIndexEntry& e) { return line < e.line; });
  return *(after - 1);
}

}  // namespace

LineReaderPtr LineReaderOpen(std::string_view fileName, uint16_t requestedBufferSize) {
  LineReaderPtr reader(new LineReader);
  const uint16_t size = ChooseBlockSize(requestedBufferSize);
  if (size < kMinBlockSize) return nullptr;
  reader->blockBuffer = static_cast<uint8_t*>(heap::Get(size));
  if (reader->blockBuffer == nullptr) return nullptr;
  reader->bufferSize = size;

  // The whole path is opened; only the kept name is cut to 80 characters.
  std::string full;
  if (pc::dos::FullPath(fileName, full) != 0) full = std::string(fileName);
  reader->fileName = full.substr(0, kMaxFileNameLength);
  BlockFile& file = reader->file;
  BlockOpen(file, full, size, reader->blockBuffer);
  if (file.status != kStatusOk) return reader;
  const uint32_t fileSize = BlockFileSize(file);
  if (file.status != kStatusOk) return reader;

  // The index first: a wider block is only worth having when it fits
  // beside the index; without it the file is shown in part.
  const uint32_t entries = std::min<uint32_t>(fileSize / reader->bufferSize + 1, kMaxIndexEntries);
  const uint32_t indexBytes = entries * sizeof(LineIndexEntry);
  if (heap::MaxAvail() < indexBytes) return nullptr;
  reader->index = static_cast<LineIndexEntry*>(heap::Get(indexBytes));
  if (reader->index == nullptr) return nullptr;
  reader->indexEntries = static_cast<uint16_t>(entries);
  reader->index[0] = {1, 0};
  reader->indexFilled = 1;
  WidenBlockFor(*reader, fileSize);

  CountLines(*reader);
  return reader;
}

void GotoLine(LineReader& reader, int32_t n) {
  BlockFile& file = reader.file;
  if (n < 1 || n > reader.lineCount) {
    file.status = kStatusReadPastEnd;
    return;
  }
  file.status = kStatusOk;
  if (reader.inSequence && n == reader.currentLine) return;
  const LineIndexEntry& entry = EntryFor(reader, n);
  // Read on from where the file stands when no index entry is nearer.
  if (!reader.inSequence || n < reader.currentLine || entry.line > reader.currentLine + 1) {
    reader.inSequence = false;
    SeekLineStart(file, entry.offset);
    if (file.status != kStatusOk) return;
    reader.currentLine = entry.line - 1;
  }
  while (reader.currentLine < n) {
    BlockReadLine(file, reader.line);
    if (file.status != kStatusOk) {
      reader.inSequence = false;
      return;
    }
    ++reader.currentLine;
  }
  reader.inSequence = true;
}

std::string ReaderStatusText(int status) {
  switch (status) {
    case 0: return "Success";
    case 2: return "File not found.";
    case 3: return "Path not found.";
    case 4: return "Too many files opened.";
    case 5: return "File access denied.";
    case 6: return "Invalid file handle.";
    case 100: return "Attempted to read past End Of File.";
    case 101: return "Disk write error.";
    case 102: return "File not assigned.";
    case 103: return "File not opened.";
    case 104: return "File not open for input.";
    case 200: return "Divide by zero.  Buffersize = 0?";
    case -1: return "End Of File.";
    default: return "IOerror " + std::to_string(status);
  }
}

void LineReaderClose(LineReader* reader) {
  if (reader == nullptr) return;
  heap::Release(reader->index, reader->indexEntries * sizeof(LineIndexEntry));
  heap::Release(reader->blockBuffer, reader->bufferSize);
  BlockClose(reader->file);
  delete reader;
}

}  // namespace qs
