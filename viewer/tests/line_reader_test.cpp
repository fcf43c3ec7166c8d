// The line reader: line ends, cuts, Ctrl-Z, block boundaries, jumps, the
// index limit, memory and open errors, status texts.
#include "viewer/line_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "viewer/tests/test_machine.h"
#include "viewer/viewer_heap.h"

namespace qs {
namespace {

using Lines = std::vector<std::string>;

// Every line of the reader, read in order.
Lines ReadAll(LineReader& reader) {
  Lines lines;
  for (int32_t n = 1; n <= reader.lineCount; ++n) {
    GotoLine(reader, n);
    // A check that goes on after failing, because the ASSERT macros return without a value and
    // cannot stand in a function that returns the lines.
    EXPECT_EQ(reader.file.status, kStatusOk) << "line " << n;
    lines.push_back(reader.line);
  }
  return lines;
}

// Equal to kMinBlockSize, so a text of a few hundred bytes already crosses a block boundary.
constexpr uint16_t kSmallBlock = 256;

struct LinesCase {
  const char* name;
  std::string bytes;
  Lines lines;
};

TEST(LineReader, SplitsLinesAsStored) {
  const std::string long300(300, 'x');
  const std::string a255(255, 'a');
  // The block cases depend on exact lengths. 255 letters and a CR fill the 256-byte block, so the
  // LF of the pair opens the next one; 256 letters put a lone LF there. 100 + 2 + 153 bytes make
  // Ctrl-Z byte 256, the last of its block but not of the file, so it must stay in the text.
  // Literals such as "a\x1A" "b" are split because b is a hex digit and would be taken into the
  // escape.
  const std::vector<LinesCase> cases = {
      {"empty file", "", {}},
      {"last line without CR", "one\r\ntwo", {"one", "two"}},
      {"CR LF at the end adds no line", "one\r\ntwo\r\n", {"one", "two"}},
      {"CR alone", "one\rtwo\r", {"one", "two"}},
      {"LF alone", "one\ntwo\n", {"one", "two"}},
      {"empty lines", "\r\n\r\nx\r\n\n\r", {"", "", "x", "", ""}},
      {"trailing Ctrl-Z", "one\r\ntwo\x1A", {"one", "two"}},
      {"Ctrl-Z after the last line end", "one\r\n\x1A", {"one"}},
      {"Ctrl-Z inside the text stays", "a\x1A" "b\r\n", {"a\x1A" "b"}},
      {"300 characters cut at 255", long300 + "\r\nnext\r\n", {long300.substr(0, 255), "next"}},
      {"CR LF split across blocks", a255 + "\r\nnext", {a255, "next"}},
      {"CR alone at a block end", a255 + "\rnext", {a255, "next"}},
      {"LF alone at a block start", std::string(256, 'b') + "\nnext", {std::string(255, 'b'), "next"}},
      {"Ctrl-Z at a block end inside the file", std::string(100, 'c') + "\r\n" + std::string(153, 'd') + "\x1A" "e",
       {std::string(100, 'c'), std::string(153, 'd') + "\x1A" "e"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new machine for each case. It is declared before the reader, so the reader is closed first
    // and the drive's folder is removed after that.
    testing::TestMachine machine;
    auto reader = LineReaderOpen(machine.Write("T.TXT", c.bytes), kSmallBlock);
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(reader->file.status, kStatusOk);
    EXPECT_EQ(reader->lineCount, static_cast<int32_t>(c.lines.size()));
    EXPECT_EQ(ReadAll(*reader), c.lines);
  }
}

TEST(LineReader, ExactMultipleOfTheBlockSize) {
  testing::TestMachine machine;
  std::string bytes;
  Lines expected;
  for (int i = 0; i < 64; ++i) {  // 64 lines of 8 bytes: two blocks exactly
    // Adding 100 and dropping the first digit pads to two digits: i = 7 gives 107, then "line07".
    // So each line has 6 characters and 2 bytes of line end.
    std::string text = "line" + std::to_string(100 + i).substr(1);
    expected.push_back(text);
    bytes += text + "\r\n";
  }
  ASSERT_EQ(bytes.size(), 2u * kSmallBlock);
  auto reader = LineReaderOpen(machine.Write("T.TXT", bytes), kSmallBlock);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->lineCount, 64);
  EXPECT_EQ(ReadAll(*reader), expected);
  GotoLine(*reader, 64);
  GotoLine(*reader, 1);
  EXPECT_EQ(reader->line, expected[0]);
}

TEST(LineReader, LinePastTheEndLeavesTheTextAndSays100) {
  testing::TestMachine machine;
  auto reader = LineReaderOpen(machine.Write("T.TXT", "one\r\ntwo\r\n"), kSmallBlock);
  ASSERT_NE(reader, nullptr);
  GotoLine(*reader, 2);
  for (int32_t n : {3, 0, -5}) {
    GotoLine(*reader, n);
    EXPECT_EQ(reader->file.status, kStatusReadPastEnd) << n;
    EXPECT_EQ(reader->line, "two");
  }
  GotoLine(*reader, 1);
  EXPECT_EQ(reader->line, "one");

  auto empty = LineReaderOpen(machine.Write("E.TXT", ""), kSmallBlock);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->file.status, kStatusOk);
  EXPECT_EQ(empty->lineCount, 0);
  GotoLine(*empty, 1);
  EXPECT_EQ(empty->file.status, kStatusReadPastEnd);
}

// A file of mixed line ends and lengths, with the lines it must read as.
struct Generated {
  // `bytes` holds the lines at full length, `lines` what the reader should return for them, so the
  // two differ where a line is over the limit.
  std::string bytes;
  Lines lines;
};
Generated Generate(int count, unsigned seed) {
  // The seed is fixed, so a failure comes back with the same file on the next run.
  std::mt19937 random(seed);
  const char* ends[] = {"\r\n", "\r", "\n"};
  Generated g;
  std::string previousEnd;
  for (int i = 0; i < count; ++i) {
    std::string text;
    if (random() % 10 != 0) {  // one line in ten is empty
      // The line number leads the text, so a jump that lands on a wrong line shows up even where
      // the letters would not tell.
      text = std::to_string(i + 1) + ":";
      // About one in eight of the filled lines draws a length up to 399, enough to pass the
      // 255-character cut and to span a whole 256-byte block.
      const int length = random() % 8 == 0 ? static_cast<int>(random() % 400) : static_cast<int>(random() % 90);
      for (int k = 0; k < length; ++k) text += static_cast<char>('a' + random() % 26);
    }
    std::string end = ends[random() % 3];
    // An empty line ended by LF after a CR would read as one CR LF.
    if (text.empty() && previousEnd == "\r" && end == "\n") end = "\r";
    g.bytes += text + end;
    g.lines.push_back(text.substr(0, kMaxLineLength));
    previousEnd = end;
  }
  return g;
}

TEST(LineReader, JumpsReadTheSameTextAsReadingInOrder) {
  testing::TestMachine machine;
  const Generated g = Generate(3000, 7);
  auto reader = LineReaderOpen(machine.Write("MIXED.TXT", g.bytes), kSmallBlock);
  ASSERT_NE(reader, nullptr);
  ASSERT_EQ(reader->lineCount, 3000);
  // Guards the test itself: with only a few index entries the jumps below would hardly use the
  // index.
  EXPECT_GT(reader->indexFilled, 100);
  ASSERT_EQ(ReadAll(*reader), g.lines);

  const int32_t last = reader->lineCount;
  std::vector<int32_t> jumps = {1, last, 2, last - 1, 1, last / 2, 3};
  std::mt19937 random(11);
  for (int i = 0; i < 500; ++i) jumps.push_back(1 + static_cast<int32_t>(random() % last));
  for (int32_t n : jumps) {
    GotoLine(*reader, n);
    ASSERT_EQ(reader->file.status, kStatusOk) << n;
    ASSERT_EQ(reader->line, g.lines[n - 1]) << "line " << n;
  }
  // Every index entry names the line that starts at its offset.
  for (uint16_t e = 0; e < reader->indexFilled; ++e) {
    const auto& entry = reader->index[e];
    // An entry may carry the number after the last line, when no further line starts once the
    // reading has entered that block. There is no text to compare then.
    if (entry.line > last) continue;
    GotoLine(*reader, entry.line);
    EXPECT_EQ(reader->line, g.lines[entry.line - 1]) << "entry " << e;
  }
}

// 2.2 MB of short lines: more than 8191 blocks of 256 bytes.
Generated LargeFile() {
  Generated g;
  for (int i = 0; g.bytes.size() < 2200000; ++i) {
    std::string text = "line " + std::to_string(i + 1);
    g.bytes += text + "\r\n";
    g.lines.push_back(text);
  }
  return g;
}

TEST(LineReader, WidensTheBlockWhenTheIndexWouldBeTooLong) {
  testing::TestMachine machine;
  const Generated g = LargeFile();
  auto reader = LineReaderOpen(machine.Write("BIG.TXT", g.bytes), kSmallBlock);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->file.status, kStatusOk);
  EXPECT_FALSE(reader->cut);
  // 2,200,000 bytes need 8594 blocks of 256, more than the 8191 entries allowed. One
  // kBlockSizeStep brings that down to 538 blocks, so the whole file is covered and nothing is
  // cut.
  EXPECT_EQ(reader->bufferSize, 4096);
  EXPECT_EQ(reader->lineCount, static_cast<int32_t>(g.lines.size()));
  for (int32_t n : {reader->lineCount, 1, 2, reader->lineCount / 3}) {
    GotoLine(*reader, n);
    EXPECT_EQ(reader->line, g.lines[n - 1]);
  }
}

TEST(LineReader, ShowsTheFirstPartWhenTheIndexCannotCoverTheFile) {
  testing::TestMachine machine;
  const Generated g = LargeFile();
  const std::string name = machine.Write("BIG.TXT", g.bytes);
  // Room for the small block and the longest index, not for a wider block.
  heap::SetFree(kSmallBlock + kMaxIndexEntries * sizeof(LineIndexEntry) + 1000);
  auto reader = LineReaderOpen(name, kSmallBlock);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->file.status, kStatusOk);
  EXPECT_TRUE(reader->cut);
  EXPECT_EQ(reader->bufferSize, kSmallBlock);
  // Every line that starts within the covered bytes, and no other.
  const uint32_t covered = kMaxIndexEntries * kSmallBlock;
  int32_t expected = 0;
  // Steps from one line start to the next and counts those below 8191 * 256 = 2,096,896. The file
  // is longer than that and ends in LF, so find always succeeds here; a miss would give npos + 1 =
  // 0 and start the loop over without end.
  for (size_t start = 0; start < covered; start = g.bytes.find('\n', start) + 1) ++expected;
  EXPECT_EQ(reader->lineCount, expected);
  GotoLine(*reader, reader->lineCount);
  // The last line counted may run beyond the covered bytes and must still read whole; only its
  // start has to lie within them. The line after it exists in the file but is refused.
  EXPECT_EQ(reader->line, g.lines[reader->lineCount - 1]);
  GotoLine(*reader, reader->lineCount + 1);
  EXPECT_EQ(reader->file.status, kStatusReadPastEnd);
}

TEST(LineReader, MemoryShortGivesNoReader) {
  testing::TestMachine machine;
  const std::string name = machine.Write("T.TXT", std::string(100000, 'x'));
  struct Case {
    uint32_t free;
    bool opens;
  };
  // 100,000 bytes in blocks of 4096 make 25 blocks, and 25 entries of 8 bytes take 200, so 4296
  // bytes are needed in all: 4295 fails and 4296 opens. Of the small amounts, 255 is less than the
  // smallest block, and 256 would leave nothing for an index beside it.
  for (const Case& c : {Case{255, false}, Case{256, false}, Case{300, false},
                        Case{4096 + 25 * 8 - 1, false}, Case{4096 + 25 * 8, true}}) {
    // Must come after the machine is built, since resetting the machine puts the heap back to its
    // default.
    heap::SetFree(c.free);
    auto reader = LineReaderOpen(name, 4096);
    EXPECT_EQ(reader != nullptr, c.opens) << "free " << c.free;
    // The reader has to be closed before the heap is measured. After a failed open this does
    // nothing, so the check below then shows that the open gave back whatever it had taken.
    reader.reset();
    EXPECT_EQ(heap::MemAvail(), c.free) << "all memory back after close";
  }
}

TEST(LineReader, OpenErrorsComeBackAsStatus) {
  testing::TestMachine machine;
  struct Case {
    const char* name;
    int16_t status;
  };
  for (const Case& c : {Case{"C:\\MISSING.TXT", 2}, Case{"C:\\NODIR\\X.TXT", 3}}) {
    auto reader = LineReaderOpen(c.name, 4096);
    // A failed open still returns a reader, because the status is carried inside it; null is kept
    // for short memory.
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->file.status, c.status) << c.name;
    EXPECT_EQ(reader->lineCount, 0);
  }
  BlockFile file;
  uint8_t buffer[16];
  // Opens the block file directly with a block size of 0. The open reports it, and a later seek
  // sets a status of its own instead of dividing by zero.
  BlockOpen(file, machine.Write("T.TXT", "x"), 0, buffer);
  EXPECT_EQ(file.status, kStatusZeroBlockSize);
  BlockSeek(file, 0);
  EXPECT_EQ(file.status, kStatusDivideByZero);
}

TEST(LineReader, BlockPositionAndSizeFollowTheReading) {
  testing::TestMachine machine;
  BlockFile file;
  uint8_t buffer[kSmallBlock];
  const std::string bytes = std::string(300, 'x') + "\r\nabc\r\n";
  BlockOpen(file, machine.Write("T.TXT", bytes), kSmallBlock, buffer);
  ASSERT_EQ(file.status, kStatusOk);
  EXPECT_EQ(BlockPosition(file), 0u);
  std::string line;
  BlockReadLine(file, line);
  // The 300 letters take bytes 0 to 299 and the CR byte 300, so the position is 301, on the LF.
  // The read stops after the CR and leaves the LF to the next read, which must skip it and not
  // return an empty line.
  EXPECT_EQ(BlockPosition(file), 301u);
  EXPECT_EQ(BlockFileSize(file), bytes.size());
  BlockReadLine(file, line);
  EXPECT_EQ(line, "abc");
  // Byte 302 is where "abc" starts, so a seek past the whole CR LF gives the same line as reading
  // on in order.
  BlockSeek(file, 302);
  BlockReadLine(file, line);
  EXPECT_EQ(line, "abc");
  // An offset equal to the file size, 307, already counts as past the end.
  BlockSeek(file, static_cast<uint32_t>(bytes.size()));
  EXPECT_EQ(file.status, kStatusReadPastEnd);
  BlockClose(file);
  EXPECT_EQ(file.bufferSize, 0);
}

TEST(LineReader, StatusTexts) {
  // The last two entries have no text of their own and show the fallback, which prints the number
  // with its sign.
  const std::pair<int, const char*> cases[] = {
      {0, "Success"},
      {2, "File not found."},
      {3, "Path not found."},
      {4, "Too many files opened."},
      {5, "File access denied."},
      {6, "Invalid file handle."},
      {100, "Attempted to read past End Of File."},
      {101, "Disk write error."},
      {102, "File not assigned."},
      {103, "File not opened."},
      {104, "File not open for input."},
      {200, "Divide by zero.  Buffersize = 0?"},
      {-1, "End Of File."},
      {12, "IOerror 12"},
      {-7, "IOerror -7"},
  };
  for (const auto& [status, text] : cases) EXPECT_EQ(ReaderStatusText(status), text) << status;
}

}  // namespace
}  // namespace qs
