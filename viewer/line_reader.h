// Random access by line number to a text file of any size, holding only one
// block of the file and a sparse index of line starts in memory. The lines
// are counted once at open; the index holds one entry per block of the file,
// (number of the first line that starts after the reading entered the block,
// that line's byte offset), so a jump costs one seek and a short forward read.
//
// The index has at most kMaxIndexEntries entries. For a file that would need
// more, the block is widened (up to kMaxBlockSize) so the index still covers
// it; a file larger still is shown in part: the lines that start within the
// covered bytes are counted and `cut` is set.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "viewer/block_file.h"

namespace qs {

inline constexpr uint16_t kMaxIndexEntries = 8191;
inline constexpr uint16_t kMinBlockSize = 256;
inline constexpr uint16_t kBlockSizeStep = 4096;
inline constexpr uint16_t kMaxBlockSize = 15 * kBlockSizeStep;

struct LineIndexEntry {
  int32_t line = 0;
  uint32_t offset = 0;
};

struct LineReader {
  BlockFile file;
  std::string fileName;       // the fully expanded path, at most 80 characters
  uint16_t bufferSize = 0;    // the block size chosen at open
  int32_t currentLine = 0;    // number of the line in `line` (0: none yet)
  std::string line;           // at most 255 characters
  int32_t lineCount = 0;
  uint8_t* blockBuffer = nullptr;  // the block buffer the file reads into
  LineIndexEntry* index = nullptr;
  uint16_t indexEntries = 0;  // allocated
  uint16_t indexFilled = 0;
  bool cut = false;           // only the first lineCount lines of the file are shown
  // The block file stands right after line currentLine, so the next line
  // is one read away.
  bool inSequence = false;
};

void LineReaderClose(LineReader* reader);
struct LineReaderCloser {
  void operator()(LineReader* reader) const { LineReaderClose(reader); }
};
using LineReaderPtr = std::unique_ptr<LineReader, LineReaderCloser>;

// Null when memory is short for the block or the index. When the file cannot
// be opened or read, the reader is returned with the error in file.status.
LineReaderPtr LineReaderOpen(std::string_view fileName, uint16_t requestedBufferSize);

// Makes `line` hold line n; status 100 (line unchanged) when there is no line n.
void GotoLine(LineReader& reader, int32_t n);

std::string ReaderStatusText(int status);

}  // namespace qs
