// Checked text and record files: line reading (ends, the 255 cut, Ctrl-Z),
// small output buffers, append, short record reads, and closed files.
#include "platform/tests/dos_test_support.h"

namespace {

using namespace dostest;
namespace rt = pc::rt;

class RuntimeFileTest : public DriveFixture {
 protected:
  // Every test starts with a booted machine and can name a file both ways: by its DOS name through
  // the runtime, and under C() on the host.
  void SetUp() override {
    DriveFixture::SetUp();
    Boot();
  }
};

TEST_F(RuntimeFileTest, ReadLnSplitsCutsAndStopsAtCtrlZ) {
  const std::string long_line(300, 'x');
  WriteHostFile(C() / "text.txt",
                "one\r\ntwo\nthree\rfour\r\n\r\n" + long_line + "\r\nafter\r\nlast\x1A" + "hidden\r\n");
  rt::TextFile f;
  f.Assign("TEXT.TXT");
  ASSERT_EQ(f.Reset(), 0);
  std::vector<std::string> lines;
  std::string line;
  // Eof turns true at the Ctrl-Z, so "last" counts as a line though no line end follows it, and
  // "hidden" is never returned.
  while (!f.Eof()) {
    ASSERT_EQ(f.ReadLn(line), 0);
    lines.push_back(line);
  }
  // CR LF, LF alone and CR alone each end a line. Of the 300 x's, 255 are kept and the other 45
  // dropped; they do not come back as a line of their own.
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "four", "", std::string(255, 'x'),
                                             "after", "last"}));
  EXPECT_EQ(f.ReadLn(line), rt::kErrReadPastEnd);
  EXPECT_EQ(f.Write("x"), rt::kErrNotOutput);
  EXPECT_EQ(f.Close(), 0);
  EXPECT_EQ(f.Close(), rt::kErrNotOpen);
  EXPECT_EQ(f.ReadLn(line), rt::kErrNotOpen);

  // A CR LF pair split across the reader's blocks is one line end.
  WriteHostFile(C() / "split.txt", std::string(4095, 'a') + "\r\nb");
  f.Assign("SPLIT.TXT");
  ASSERT_EQ(f.Reset(), 0);
  ASSERT_EQ(f.ReadLn(line), 0);
  // The CR is byte 4096 of the file and the LF byte 4097. Were the LF taken as a second line end,
  // this read would give an empty line instead of "b".
  ASSERT_EQ(f.ReadLn(line), 0);
  EXPECT_EQ(line, "b");
  EXPECT_TRUE(f.Eof());

  f.Assign("MISSING.TXT");
  EXPECT_EQ(f.Reset(), pc::dos::kErrFileNotFound);
  f.Assign("NODIR\\X.TXT");
  // Rewrite creates a missing file, so here it is the missing directory that fails.
  EXPECT_EQ(f.Rewrite(), pc::dos::kErrPathNotFound);
}

TEST_F(RuntimeFileTest, SmallBufferReachesTheFileEveryTwoBytes) {
  rt::TextFile f;
  f.Assign("SCRBUFF.SCR");
  ASSERT_EQ(f.Rewrite(), 0);
  f.SetBuffer(2);
  const fs::path host = C() / "SCRBUFF.SCR";
  struct Step {
    const char* text;
    uintmax_t size;
  };
  // A waits in the buffer, and B fills it and sends both. CDE sends CD and keeps E, which F
  // completes. The final CR waits until Close writes it as the seventh byte.
  const Step steps[] = {{"A", 0}, {"B", 2}, {"CDE", 4}, {"F", 6}, {"\r", 6}};
  for (const auto& s : steps) {
    EXPECT_EQ(f.Write(s.text), 0);
    EXPECT_EQ(fs::file_size(host), s.size) << s.text;
  }
  EXPECT_EQ(f.Close(), 0);
  EXPECT_EQ(ReadHostFile(host), "ABCDEF\r");

  // Append writes after the text, before a final Ctrl-Z.
  WriteHostFile(C() / "log.txt", "old\r\n\x1A");
  f.Assign("LOG.TXT");
  ASSERT_EQ(f.Append(), 0);
  EXPECT_EQ(f.WriteLn("new"), 0);
  EXPECT_EQ(f.Close(), 0);
  // The new line takes the place of the Ctrl-Z, and Close adds no other.
  EXPECT_EQ(ReadHostFile(C() / "log.txt"), "old\r\nnew\r\n");
}

TEST_F(RuntimeFileTest, RecordFilesReportShortReadsAndClosedFiles) {
  struct Record {
    uint8_t bytes[7];
  };
  rt::RecordFile f;
  f.Assign("SETUP.SLS");
  EXPECT_EQ(f.Reset(sizeof(Record)), pc::dos::kErrFileNotFound);
  // The record size given on opening is the unit for what follows: Size, Seek and Position count
  // records of 7 bytes, not bytes.
  ASSERT_EQ(f.Rewrite(sizeof(Record)), 0);
  Record records[3] = {{{1, 2, 3, 4, 5, 6, 7}}, {{8}}, {{9}}};
  EXPECT_EQ(f.Write(records, 3), 0);
  uint32_t n = 0;
  EXPECT_EQ(f.Size(n), 0);
  EXPECT_EQ(n, 3u);
  // Records count from 0, so this is the one starting with 8. Reading it moves the position to 2,
  // where Truncate cuts off the third record: 2 * 7 = 14 bytes stay.
  EXPECT_EQ(f.Seek(1), 0);
  Record got{};
  EXPECT_EQ(f.Read(&got), 0);
  EXPECT_EQ(got.bytes[0], 8);
  EXPECT_EQ(f.Position(n), 0);
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(f.Truncate(), 0);
  EXPECT_EQ(f.Close(), 0);
  EXPECT_EQ(fs::file_size(C() / "SETUP.SLS"), 14u);

  // A file shorter than a record: the read fails with 100.
  WriteHostFile(C() / "short.sls", "abc");
  f.Assign("SHORT.SLS");
  ASSERT_EQ(f.Reset(sizeof(Record)), 0);
  EXPECT_EQ(f.Read(&got), rt::kErrReadPastEnd);
  EXPECT_EQ(f.Seek(0), 0);
  // BlockRead reports a short read through the count and not as an error. Starting from 9 shows
  // that the call itself stored the 0.
  uint16_t done = 9;
  EXPECT_EQ(f.BlockRead(&got, 1, done), 0);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(f.Close(), 0);
  EXPECT_EQ(f.Read(&got), rt::kErrNotOpen);
  EXPECT_EQ(f.Write(&got), rt::kErrNotOpen);

  EXPECT_TRUE(rt::FileExists("short.sls"));
  // Only files count: the root and a directory both give false, though they exist.
  EXPECT_FALSE(rt::FileExists("\\"));
  fs::create_directory(C() / "dir");
  EXPECT_FALSE(rt::FileExists("DIR"));
  EXPECT_EQ(rt::Erase("SHORT.SLS"), 0);
  EXPECT_FALSE(rt::FileExists("short.sls"));
  EXPECT_EQ(rt::Erase("SHORT.SLS"), pc::dos::kErrFileNotFound);
}

}  // namespace
