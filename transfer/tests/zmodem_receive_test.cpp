// The receiver against scripted senders on an in-memory line: where files
// go and what is never overwritten, error allowances, a full disk, the
// refused command, the silent mode and the status window.
#include <gtest/gtest.h>

#include "platform/tests/file_size_limit.h"
#include "transfer/tests/zmodem_machine_fixture.h"
#include "transfer/zmodem_file_info.h"
#include "transfer/zmodem_receive.h"
#include "transfer/zmodem_trace.h"

namespace tolvan::zmodem {
namespace {

using script::Bin;
using script::FileData;
using script::FileInfo;
using script::Flags;
using script::Hex;
using script::Pos;
using script::Sub;

// Builds the offer of one file: a ZFILE header carrying the conversion flag, then the name, size
// and time in a subpacket closed by ZCRCW. Tests pass ZCRESUM as the conversion to ask for
// recovery.
std::string FileHeader(const std::string& name, size_t size, uint8_t conversion = 1, uint32_t mtime = 0) {
  return Bin(ZFILE, Flags(conversion)) + Sub(FileInfo(name, size, mtime), ZCRCW);
}

// A sender's normal goodbye: ZFIN, then the two letters that follow once the receiver has answered
// it. Here both are queued at once.
const std::string kEnd = Hex(ZFIN) + "OO";

// What the receiver sent, as frames.
std::vector<script::Frame> Replies(const std::string& sent) {
  script::Decoder d;
  return d.Take(sent);
}

TEST(ZmodemLocalNames, SenderNamesBecomeSafeLocalOnes) {
  struct Case {
    std::string sent, local;
  } cases[] = {
      {"report.txt", "REPORT.TXT"},
      {"C:\\DOS\\command.com", "COMMAND.COM"},
      {"../../etc/passwd", "PASSWD"},
      {"dir/sub\\x.y", "X.Y"},
      {"a:b", "B"},
      {"con.txt", "_CON.TXT"},
      {"PRN", "_PRN"},
      {"lpt1.doc", "_LPT1.DOC"},
      {"console.txt", "CONSOLE.TXT"},
      {std::string("a\x01" "b\x7f.txt"), "A_B_.TXT"},
      {"what?*.txt", "WHAT__.TXT"},
      {"x<y>|\".z", "X_Y___.Z"},
      {"caf\x82.txt", "CAF\x82.TXT"},  // code page 437 letters stay as sent
      {"trailing/", ""},
      {"..", ""},
      {"up/..", ""},
      {"...", ""},
      {"   ", ""},
      {". .", ""},
      {"name. ", "NAME"},
      {" lead.txt", " LEAD.TXT"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(LocalFileName(c.sent), c.local) << c.sent;
}

TEST(ZmodemFileInfo, ParsesWhatLrzszSends) {
  const std::string info = FileInfo("dir/name.bin", 123456, 014567123456);
  const IncomingFile f = ParseFileInfo(reinterpret_cast<const uint8_t*>(info.data()), static_cast<int>(info.size()));
  EXPECT_EQ(f.raw_name, "dir/name.bin");
  EXPECT_EQ(f.name, "NAME.BIN");
  EXPECT_EQ(f.size, 123456u);
  EXPECT_EQ(f.mtime, 014567123456u);
  // The shortest useful form: a name, its NUL and a size with no terminator after it. The parser
  // must stop at the given length of 4, and the absent time reads as 0.
  const uint8_t bare[] = {'x', 0, '4', '2'};
  const IncomingFile g = ParseFileInfo(bare, 4);
  EXPECT_EQ(g.size, 42u);
  EXPECT_EQ(g.mtime, 0u);
}

// A DOS date packs the years since 1980, the month and the day; a DOS time packs hours, minutes
// and seconds halved. 2023 is therefore stored as 43, and 30 seconds as 15.
TEST(ZmodemFileInfo, DosTimesBothWays) {
  struct Case {
    uint32_t unix;
    uint16_t date, time;
  } cases[] = {
      {315532800, (0 << 9) | (1 << 5) | 1, 0},                                  // 1980-01-01 00:00:00
      {1686858330, (43 << 9) | (6 << 5) | 15, (19 << 11) | (45 << 5) | 15},   // 2023-06-15 19:45:30
      {951782399, (20 << 9) | (2 << 5) | 28, (23 << 11) | (59 << 5) | 29},    // 2000-02-28 23:59:58 (odd second rounds down)
      {951868800, (20 << 9) | (3 << 5) | 1, 0},                                // 2000-03-01, after a leap day
  };
  for (const Case& c : cases) {
    uint16_t date = 0, time = 0;
    DosTimeOfUnix(c.unix, date, time);
    EXPECT_EQ(date, c.date) << c.unix;
    EXPECT_EQ(time, c.time) << c.unix;
    // Halving loses the lowest bit of the seconds: 59 is stored as 29 and comes back as 58. The
    // round trip is therefore compared with that bit cleared.
    EXPECT_EQ(UnixTimeOfDos(c.date, c.time), c.unix & ~1u) << c.unix;
  }
  uint16_t date = 0, time = 0;
  DosTimeOfUnix(1000, date, time);  // 1970 is before DOS: clamped
  EXPECT_EQ(date, (0 << 9) | (1 << 5) | 1);
  EXPECT_EQ(OctalTime(0), "0");
  EXPECT_EQ(OctalTime(8), "010");
}

class ReceiverTest : public MachineTest {
 protected:
  bool Receive(const std::string& script, std::string_view directory = "") {
    // The whole script is queued before the session starts, so it must already hold the sender's
    // side in the order the receiver will ask for it. A test that runs several sessions calls
    // Fresh between them to get a new line.
    z_->link.Feed(script);
    return ReceiveSession(z_->s, z_->files, directory);
  }
  // Every file under the drive, as relative paths.
  std::vector<std::string> Files() {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir_))
      if (e.is_regular_file()) out.push_back(fs::relative(e.path(), dir_).string());
    // Directory iteration has no defined order, so the list is sorted before it is compared.
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(ReceiverTest, HostileNamesStayInTheDownloadDirectory) {
  fs::create_directories(dir_ / "DL");
  const std::string data = "payload";
  std::string script;
  for (const std::string name : {"../../escape.txt", "C:\\AUTOEXEC.BAT", "nul", "..", "x/"}) {
    script += FileHeader(name, data.size());
    // The receiver turns down a name that leaves nothing usable, and a real sender would then go
    // on to its next file. The script has to do the same, or data frames would arrive that nobody
    // asked for.
    if (LocalFileName(name).empty()) continue;  // skipped: no data asked for
    script += FileData(data);
  }
  EXPECT_TRUE(Receive(script + kEnd, "C:\\DL"));
  // The list covers the whole drive, so a file stored in its root instead of DL would show up
  // here. The offers named .. and x/ leave no entry.
  EXPECT_EQ(Files(), (std::vector<std::string>{"DL/AUTOEXEC.BAT", "DL/ESCAPE.TXT", "DL/_NUL"}));
  EXPECT_EQ(Read(dir_ / "DL" / "ESCAPE.TXT"), data);
}

TEST_F(ReceiverTest, NameWithNothingUsableIsSkippedAndTheBatchGoesOn) {
  for (const std::string blank : {"   ", "..", "", " . "}) {
    Fresh();
    // NEXT.TXT from the previous case must go first. Otherwise the receiver would skip it as an
    // existing file, and the old content would satisfy the check below.
    fs::remove(dir_ / "NEXT.TXT");
    const std::string script = FileHeader(blank, 4) + FileHeader("next.txt", 4) + FileData("next") + kEnd;
    EXPECT_TRUE(Receive(script)) << "'" << blank << "'";
    EXPECT_EQ(Read(dir_ / "NEXT.TXT"), "next") << "'" << blank << "'";
    // Eight CAN characters in a row are the receiver's cancel sequence; their absence shows that
    // the bad name did not abort the session.
    EXPECT_EQ(z_->link.Sent().find(std::string(8, '\x18')), std::string::npos) << "'" << blank << "'";
  }
}

TEST_F(ReceiverTest, ExistingFilesAreResumedOnlyWhenAskedAndShorter) {
  struct Case {
    const char* what;
    std::string on_disk;
    uint8_t conversion;
    bool resumed;
  } cases[] = {
      {"no recovery asked", "0123", 1, false},
      {"recovery, same size", "0123456789", ZCRESUM, false},
      {"recovery, longer on disk", "0123456789AB", ZCRESUM, false},
      {"recovery, shorter on disk", "0123", ZCRESUM, true},
  };
  const std::string incoming = "0123456789";
  for (const Case& c : cases) {
    Fresh();
    Write(dir_ / "F.TXT", c.on_disk);
    std::string script = FileHeader("f.txt", incoming.size(), c.conversion);
    // The data starts where the file on disk ends: with 0123 present, the script sends from offset
    // 4, that is 456789. In the other cases the receiver skips the file, so no data is scripted.
    if (c.resumed) script += FileData(incoming, c.on_disk.size());
    EXPECT_TRUE(Receive(script + kEnd)) << c.what;
    EXPECT_EQ(Read(dir_ / "F.TXT"), c.resumed ? incoming : c.on_disk) << c.what;
    // The answer to ZFILE: ZRPOS from the file's end, or ZSKIP.
    int answer = -1;
    uint32_t pos = 0;
    for (const auto& f : Replies(z_->link.Sent()))
      if (f.type == ZRPOS || f.type == ZSKIP) {
        answer = f.type;
        pos = f.pos();
        // The first match is the answer to the offer; a later ZRPOS would be a request to repeat
        // data.
        break;
      }
    EXPECT_EQ(answer, c.resumed ? ZRPOS : ZSKIP) << c.what;
    if (c.resumed) {
      EXPECT_EQ(pos, c.on_disk.size()) << c.what;
    }
  }
}

TEST_F(ReceiverTest, TenBadSubpacketsInARowAreToleratedNotEleven) {
  const std::string data(3000, 'd');
  std::string bad = Sub(std::string(1024, 'd'), ZCRCG);
  // The byte is changed after Sub has computed the CRC over the original data, so the subpacket
  // keeps its shape but fails its check.
  bad[10] = 'e';
  for (int failures : {10, 11}) {
    Fresh();
    fs::remove(dir_ / "D.BIN");
    std::string script = FileHeader("d.bin", data.size());
    // Each bad subpacket has its own ZDATA header at offset 0, because nothing has been accepted
    // yet and the receiver's position is still the start of the file.
    for (int i = 0; i < failures; ++i) script += Bin(ZDATA, Pos(0)) + bad;
    script += FileData(data) + kEnd;
    const bool ok = Receive(script);
    EXPECT_EQ(ok, failures == 10) << failures;
    // Read returns an empty string for a missing file as well as an empty one, so the failing case
    // only requires that no data was kept.
    EXPECT_EQ(Read(dir_ / "D.BIN"), failures == 10 ? data : "") << failures;
    EXPECT_EQ(z_->link.Sent().find(std::string(8, '\x18')) != std::string::npos, !ok) << failures;
  }
}

TEST_F(ReceiverTest, FullDiskKeepsWhatWasWritten) {
  const std::string data(10 * 1024, 'w');
  bool ok = false;
  {
    // The limit covers the download and the trace alike, and both are written inside this block.
    // Four subpackets of 1024 bytes fill the 4096 allowed for the file, so the fifth is the one
    // that cannot be stored.
    testsupport::FileSizeLimit full(4096);
    UseWindow(WindowKind::kDownload, 19200, true);
    ZTrace trace;
    trace.Create();
    z_->s.trace = &trace;
    ok = Receive(FileHeader("big.bin", data.size()) + FileData(data) + kEnd);
    trace.Close();
  }
  EXPECT_FALSE(ok);
  EXPECT_EQ(Read(dir_ / "BIG.BIN"), data.substr(0, 4096));
  EXPECT_EQ(fs::file_size(dir_ / kTraceFileName), 4096u) << "the trace stops where the disk is full";
  EXPECT_NE(z_->link.Sent().find(std::string(8, '\x18')), std::string::npos);
}

TEST_F(ReceiverTest, TraceHasALinePerCodeOfTheCrc32DataReader) {
  // Since 13 is odd, the multiples run through all 256 byte values before repeating, which brings
  // in the ones that must be escaped.
  std::string data;
  for (int i = 0; i < 2500; ++i) data += static_cast<char>(i * 13);  // escapes among them
  ZTrace trace;
  trace.Create();
  z_->s.trace = &trace;
  const std::string info = script::FileInfo("t.bin", data.size());
  EXPECT_TRUE(Receive(FileHeader("t.bin", data.size()) + FileData(data) + kEnd));
  trace.Close();
  auto lines = [](size_t data_bytes) {
    std::string text;
    for (size_t i = 0; i < data_bytes; ++i) text += "0\r\n";
    return text + "1\r\n";
  };
  // A data byte gives one line with 0, even if it was escaped on the line, and the end of a
  // subpacket gives one line with 1. The file information is traced first, then the 2500 bytes as
  // 1024, 1024 and 452.
  EXPECT_EQ(Read(dir_ / kTraceFileName), lines(info.size()) + lines(1024) + lines(1024) + lines(452));
}

TEST_F(ReceiverTest, TraceStopsAtItsLimitAndTheFileArrivesWhole) {
  const std::string data(400 * 1024, 't');  // three trace bytes each: past the limit
  ZTrace trace;
  trace.Create();
  z_->s.trace = &trace;
  EXPECT_TRUE(Receive(FileHeader("big.bin", data.size()) + FileData(data) + kEnd));
  trace.Close();
  EXPECT_EQ(Read(dir_ / "BIG.BIN"), data);
  const std::string text = Read(dir_ / kTraceFileName);
  EXPECT_LE(text.size(), ZTrace::kLimitBytes);
  // Lines of a data byte are three bytes long, so a trace that stops for lack of room ends just
  // below the limit. The margin of 6 catches one that gives up much earlier.
  EXPECT_GT(text.size(), ZTrace::kLimitBytes - 6);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << "whole lines only";
}

TEST_F(ReceiverTest, CommandIsAnsweredButNeverRun) {
  const std::string command = "touch ran";
  // The command text ends with a NUL inside its subpacket. The receiver reports completion with
  // ZCOMPL so that the sender can carry on to its ZFIN, although nothing was executed.
  const bool ok = Receive(Bin(ZCOMMAND, {}) + Sub(command + '\0', ZCRCW) + kEnd);
  EXPECT_TRUE(ok);
  EXPECT_FALSE(fs::exists(dir_ / "ran"));
  bool completed = false;
  for (const auto& f : Replies(z_->link.Sent())) completed |= f.type == ZCOMPL;
  EXPECT_TRUE(completed);
}

TEST_F(ReceiverTest, FinInsteadOfAFileIsAnswered) {
  EXPECT_TRUE(Receive(kEnd));
  int fins = 0;
  for (const auto& f : Replies(z_->link.Sent())) fins += f.type == ZFIN;
  EXPECT_EQ(fins, 1);
}

TEST_F(ReceiverTest, OnlyAHeaderFromTheSenderGetsAnotherZfin) {
  // What comes after our answer to the sender's ZFIN, and how many ZFINs we send.
  const std::string fin = Hex(ZFIN);
  struct Case {
    const char* what;
    std::vector<std::string> after_each_fin;
    int fins;
  } cases[] = {
      {"the tail of the sender's header, late, then OO", {"\r\x8a\x11OO"}, 1},
      {"a shell's prompt: the sender has gone, its OO lost", {"\r\ntn$ "}, 1},
      {"silence", {}, 1},
      {"the sender's ZFIN again", {fin, "OO"}, 2},
  };
  for (const Case& c : cases) {
    Fresh();
    fs::remove(dir_ / "F.TXT");
    size_t answered = 0;
    script::Decoder d;
    int fins = 0;
    z_->link.SetPeer([&](MemoryLink& link) {
      for (const auto& f : d.Take(link.Sent())) fins += f.type == ZFIN;
      // One scripted reply is fed for each ZFIN seen from the receiver. In the last case the first
      // ZFIN brings the sender's ZFIN again and the second brings OO, which makes two; with no
      // reply left the line stays silent.
      while (answered < static_cast<size_t>(fins) && answered < c.after_each_fin.size())
        link.Feed(c.after_each_fin[answered++]);
    });
    // The sender's ZFIN comes without its CR and LF: they are late.
    EXPECT_TRUE(Receive(FileHeader("f.txt", 4) + FileData("data") + fin.substr(0, fin.size() - 2))) << c.what;
    EXPECT_EQ(fins, c.fins) << c.what;
    EXPECT_EQ(Read(dir_ / "F.TXT"), "data") << c.what;
  }
}

TEST_F(ReceiverTest, EscapeWhileWritingCancelsAndKeepsThePart) {
  const std::string data(5000, 'p');
  // The head ends after the first complete subpacket, so its size marks where the second begins.
  // The key press ten bytes later therefore falls inside the second one.
  const std::string head = FileHeader("p.bin", data.size()) + Bin(ZDATA, Pos(0)) + Sub(data.substr(0, 1024), ZCRCG);
  // Pressed while the second subpacket comes in: its write finds the key.
  z_->link.PressEscapeAfterReading(head.size() + 10);
  UseWindow(WindowKind::kDownload, 19200, true);
  // FileData builds the whole frame from offset 0, but the head already holds its ZDATA header and
  // first subpacket. Cutting those off lets the rest continue the same frame.
  EXPECT_FALSE(Receive(head + FileData(data).substr(Bin(ZDATA, Pos(0)).size() + Sub(data.substr(0, 1024), ZCRCG).size())));
  EXPECT_EQ(Read(dir_ / "P.BIN"), data.substr(0, 1024));
  EXPECT_NE(z_->link.Sent().find(std::string(8, '\x18')), std::string::npos);
  EXPECT_EQ(Row(17).substr(9, 22), "Restoring async params");
}

TEST_F(ReceiverTest, SilentReceiveDrawsOnlyTheApproximateTime) {
  // Filling the screen with dots makes a stray write visible, even one that only writes blanks.
  ui::ScreenClear(0x07, '.');
  std::vector<std::string> before;
  for (int y = 1; y <= 25; ++y) before.push_back(Row(y));
  UseWindow(WindowKind::kDownload, 2400, false);
  const std::string data(36'000, 's');
  EXPECT_TRUE(Receive(FileHeader("sales.pcx", data.size()) + FileData(data) + kEnd));
  for (int y = 1; y <= 25; ++y) {
    if (y == 15) continue;
    EXPECT_EQ(Row(y), before[static_cast<size_t>(y - 1)]) << "row " << y;
  }
  // The time is in decimal minutes: 36,000 bytes at ten bits each and 2400 bits per second take
  // 150 seconds, or 2.50.
  EXPECT_NE(Row(15).find("  Approximate time: 2.50  "), std::string::npos) << Row(15);
  EXPECT_EQ(Read(dir_ / "SALES.PCX"), data);
}

TEST_F(ReceiverTest, DownloadWindowShowsTheFile) {
  UseWindow(WindowKind::kDownload, 2400, true);
  const std::string data(3000, 'x');
  EXPECT_TRUE(Receive(FileHeader("window.dat", data.size(), 1, 1686858330) + FileData(data) + kEnd));
  EXPECT_NE(Row(5).find("ZModem Download"), std::string::npos);
  EXPECT_EQ(Row(8).substr(9, 51), "Name          : WINDOW.DAT     Block Check  : CRC32");
  // The block count is rounded up: 3000 bytes make two blocks of 1024 and one of 952.
  EXPECT_EQ(Row(10).substr(9, 47), "Total Bytes   : 3000           Total Blocks : 3");
  EXPECT_EQ(Row(11).substr(9, 47), "Received Bytes: 3000           Current Block: 3");
  // By the same reckoning as in the silent test, 3000 bytes at 2400 take 12.5 seconds, shown as
  // 0.21 minutes.
  EXPECT_EQ(Row(13).substr(9, 50), "Transfer time : 0.21           Elapsed time : 0.21");
  EXPECT_EQ(Row(15).substr(9, 57), "Error count   : 0              Last frame   : Completed  ");
  EXPECT_EQ(Row(17).substr(9, 38), "Restoring async params                ");
  // The file has the sender's time.
  pc::dos::FindData found;
  ASSERT_EQ(pc::dos::FindFirst("WINDOW.DAT", 0, found), 0);
  // The time 1686858330 given in the file header falls on 2023-06-15, and that date must be on the
  // stored file.
  EXPECT_EQ(found.date, (43 << 9) | (6 << 5) | 15);
}

}  // namespace
}  // namespace tolvan::zmodem
