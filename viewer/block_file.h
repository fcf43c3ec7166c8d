// A text file read through DOS handles one fixed-size block at a time, split
// into lines. A line ends at a carriage return, at a line feed, or at a CR LF
// pair (also when the pair is split across two blocks); a line is cut at 255
// characters and the rest of it skipped. A Ctrl-Z as the file's last byte is
// not part of the text. Every operation leaves its result in `status`.
//
// Lone line feeds end lines too, so that files written on Unix-like systems
// read as lines; a Ctrl-Z is dropped only at the very end of the file, so no
// byte inside a file is lost at a block boundary.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos.h"

namespace qs {

// Results that are not DOS error codes.
inline constexpr int16_t kStatusOk = 0;
inline constexpr int16_t kStatusEndOfFile = -1;
inline constexpr int16_t kStatusZeroBlockSize = 12;  // at open
inline constexpr int16_t kStatusReadPastEnd = 100;
inline constexpr int16_t kStatusNotOpen = 103;
inline constexpr int16_t kStatusDivideByZero = 200;  // seek with block size 0

inline constexpr size_t kMaxLineLength = 255;
inline constexpr size_t kMaxFileNameLength = 80;

struct BlockFile {
  pc::dos::Handle handle = 0;
  uint8_t* buffer = nullptr;  // owned by the caller
  uint16_t cursor = 0;        // offset of the next unread byte
  uint16_t bufferSize = 0;    // 0: not open
  uint16_t bytesLeft = 0;     // unread bytes in the buffer
  uint32_t blockNumber = 0;   // 1-based number of the block in the buffer; 0 = none
  uint16_t bytesValid = 0;    // bytes of the block that hold file data
  int16_t status = kStatusOk;

  // The last line ended with a CR: a LF that comes next belongs to it.
  bool afterCr = false;
};

void BlockOpen(BlockFile& file, std::string_view name, uint16_t bufferSize, uint8_t* buffer);
void BlockClose(BlockFile& file);
// Reads the next block. The caller sets cursor and bytesLeft.
void BlockFill(BlockFile& file);
// The next line, without its end, into destination (at most 255 characters).
void BlockReadLine(BlockFile& file, std::string& destination);
void BlockSeek(BlockFile& file, uint32_t position);
uint32_t BlockPosition(const BlockFile& file);
// The file's size; the reading position is kept.
uint32_t BlockFileSize(BlockFile& file);

}  // namespace qs
