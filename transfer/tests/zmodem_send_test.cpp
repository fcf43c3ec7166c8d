// The sender against a scripted receiver on an in-memory line: check forms
// as the receiver offers them, frame lengths, the adaptive frame length
// after repositioning, the file CRC request, skipping.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <random>

#include "transfer/tests/transfer_records.h"
#include "transfer/tests/zmodem_machine_fixture.h"
#include "transfer/zmodem_file_info.h"
#include "transfer/zmodem_send.h"

namespace tolvan::zmodem {
namespace {

using script::Frame;

// A receiver that answers as rz does: ZRINIT with its flags and buffer
// size, ZRPOS(0) for the file, ZACK for ZCRCW, ZRINIT after ZEOF, ZFIN.
struct ScriptedReceiver {
  uint8_t flags = CANFDX | CANOVIO | CANFC32;
  uint16_t buffer = 0;
  int crc_requests = 0;  // answer the first ZFILEs with ZCRC
  bool skip = false;

  script::Decoder decoder;
  std::vector<Frame> frames;
  std::string data;
  // A data subpacket does not name its purpose, so the last header type decides whether it is file
  // information or file contents.
  int last_header = -1;

  // Runs when the sender waits for input. It is handed everything sent so far each time, and the
  // decoder yields only the frames not seen yet.
  void operator()(MemoryLink& link) {
    for (const Frame& f : decoder.Take(link.Sent())) {
      frames.push_back(f);
      if (f.kind == Frame::kData) {
        // The answer waits for the information subpacket; the ZFILE header alone gets none.
        if (last_header == ZFILE && f.end == ZCRCW) {
          if (crc_requests > 0) {
            --crc_requests;
            link.Feed(script::Hex(ZCRC));
          } else {
            link.Feed(script::Hex(skip ? ZSKIP : ZRPOS, script::Pos(0)));
          }
        } else if (last_header == ZDATA) {
          data += f.data;
          // The position acknowledged is the number of file bytes held, this subpacket included.
          if (f.end == ZCRCW) link.Feed(script::Hex(ZACK, script::Pos(static_cast<uint32_t>(data.size()))));
        }
        continue;
      }
      last_header = f.type;
      switch (f.type) {
        case ZRQINIT: link.Feed(script::Hex(ZRINIT, {static_cast<uint8_t>(buffer), static_cast<uint8_t>(buffer >> 8), 0, flags})); break;
        // Bytes from the header's position on will come again, so they are cut off here and not
        // stored twice. With 5120 bytes held, a ZDATA at 2048 leaves 2048. The min keeps a
        // position past the end from padding data with zeros.
        case ZDATA: data.resize(std::min<size_t>(data.size(), f.pos())); break;
        case ZEOF: link.Feed(script::Hex(ZRINIT, script::Flags(flags))); break;
        case ZFIN: link.Feed(script::Hex(ZFIN)); break;
        default: break;
      }
    }
  }

  // The pointers lead into frames and hold only until the receiver takes in more. Empty subpackets
  // are left out, so each entry carries file bytes.
  std::vector<const Frame*> Subpackets() const {
    std::vector<const Frame*> out;
    int header = -1;
    for (const Frame& f : frames) {
      if (f.kind != Frame::kData) header = f.type;
      else if (header == ZDATA && !f.data.empty()) out.push_back(&f);
    }
    return out;
  }
};

class SenderTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    std::mt19937 gen(11);
    // The fixed seed gives the same bytes on every run. 9000 bytes make eight full 1024-byte
    // frames and a last one of 808, so the final frame is a short one.
    file_.resize(9000);
    for (char& c : file_) c = static_cast<char>(gen() >> 24);
    Write(dir_ / "SEND.BIN", file_);
  }
  bool Send(ScriptedReceiver& r, bool finish = true) {
    // std::ref lets the link work on the caller's receiver, not a copy, so its frames and data can
    // be checked after the send.
    z_->link.SetPeer(std::ref(r));
    return SendSession(z_->s, z_->files, "C:\\SEND.BIN", finish);
  }
  std::string file_;
};

TEST_F(SenderTest, ChecksFollowTheReceiversOffer) {
  struct Case {
    uint8_t flags;
    Frame::Kind form;
  } cases[] = {{CANFDX | CANOVIO, Frame::kBin16}, {CANFDX | CANOVIO | CANFC32, Frame::kBin32}};
  for (const Case& c : cases) {
    Fresh();
    ScriptedReceiver r;
    r.flags = c.flags;
    EXPECT_TRUE(Send(r));
    EXPECT_EQ(r.data, file_) << int(c.flags);
    int binary = 0;
    for (const Frame& f : r.frames) {
      EXPECT_TRUE(f.check_ok) << "type " << f.type;
      // Hex headers are passed over here, since they carry a CRC16 whatever the receiver offers.
      if (f.kind == Frame::kBin16 || f.kind == Frame::kBin32) {
        EXPECT_EQ(f.kind, c.form) << "type " << f.type;
        ++binary;
      }
    }
    EXPECT_GE(binary, 4);  // ZFILE, ZDATA, ZEOF, ZFIN
    EXPECT_EQ(z_->link.Sent().substr(0, 3), "rz\r");
    EXPECT_EQ(z_->link.Sent().substr(z_->link.Sent().size() - 2), "OO");
  }
}

TEST_F(SenderTest, FileHeaderAsksForRecoveryAndCarriesTheFileInformation) {
  // An evening time: hours x 3600 no longer fits 16 bits.
  std::tm tm{};
  tm.tm_year = 2023 - 1900, tm.tm_mon = 5, tm.tm_mday = 15, tm.tm_hour = 19, tm.tm_min = 45, tm.tm_sec = 30;
  // -1 leaves it to mktime to find out whether summer time applies, so the file shows 19:45:30 in
  // any local zone. 19 x 3600 is 68400, above 65535.
  tm.tm_isdst = -1;
  const time_t local = mktime(&tm);
  timespec times[2] = {{local, 0}, {local, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir_ / "SEND.BIN").c_str(), times, 0), 0);
  ScriptedReceiver r;
  EXPECT_TRUE(Send(r));
  const Frame* header = nullptr;
  const Frame* info = nullptr;
  // The loop stops one short of the end because the information subpacket is taken from the frame
  // after the header.
  for (size_t i = 0; i + 1 < r.frames.size(); ++i)
    if (r.frames[i].type == ZFILE && r.frames[i].kind != Frame::kHex) {
      header = &r.frames[i];
      info = &r.frames[i + 1];
      break;
    }
  ASSERT_TRUE(header && info);
  EXPECT_EQ(header->header[F0], ZCRESUM);
  EXPECT_EQ(info->data.size(), 1024u);
  EXPECT_EQ(info->end, ZCRCW);
  // The DOS time is sent as it reads, with no time zone.
  std::tm utc = tm;
  // The NUL is added as a single char, since a string literal would end at it. The 0 after the
  // size's blank is a leading zero of the octal time that the lambda appends.
  const std::string expected = std::string("send.bin") + '\0' + "9000 0" + [&] {
    std::string o;
    for (uint32_t t = static_cast<uint32_t>(timegm(&utc)); t; t >>= 3) o.insert(o.begin(), char('0' + (t & 7)));
    return o;
  }();
  EXPECT_EQ(info->data.substr(0, expected.size()), expected);
  // Past the expected text the 1024 bytes hold nothing but NUL padding.
  EXPECT_EQ(info->data.find_first_not_of('\0', expected.size()), std::string::npos);
}

TEST_F(SenderTest, FrameLengthsBySpeedAndReceiverBuffer) {
  struct Case {
    uint32_t speed;
    uint16_t buffer;
    size_t length;
    // "i" is ZCRCG and "k" is ZCRCW. A 2048-byte buffer is full after two frames of 1024, so every
    // second one asks for an acknowledgement: "ik". With 512 each frame fills it.
    std::string ends;  // the ends of the frames of each data header, repeating
  } cases[] = {
      {2400, 0, 1024, "i"}, {115000, 0, 1024, "i"}, {300, 0, 256, "i"}, {110, 0, 128, "i"},
      {19200, 512, 512, "k"}, {19200, 2048, 1024, "ik"},
  };
  for (const Case& c : cases) {
    Fresh();
    z_->s.speed = c.speed;
    ScriptedReceiver r;
    r.buffer = c.buffer;
    EXPECT_TRUE(Send(r));
    EXPECT_EQ(r.data, file_);
    const auto subs = r.Subpackets();
    ASSERT_GT(subs.size(), 2u);
    // The last frame is left out because it holds the remainder and ends the data: 808 bytes at
    // length 1024, 296 at 512, 40 at 256 or 128.
    for (size_t i = 0; i + 1 < subs.size(); ++i) {
      EXPECT_EQ(subs[i]->data.size(), c.length) << "speed " << c.speed << " buffer " << c.buffer << " frame " << i;
      EXPECT_EQ(subs[i]->end, c.ends[i % c.ends.size()]) << "speed " << c.speed << " buffer " << c.buffer << " frame " << i;
    }
    EXPECT_EQ(subs.back()->end, ZCRCE);
  }
}

TEST_F(SenderTest, RepositioningQuartersTheFrameAndItGrowsBackEverSlower) {
  file_ = std::string(60'000, 'z');
  Write(dir_ / "SEND.BIN", file_);
  ScriptedReceiver r;
  // Two repositions in the middle of the stream.
  z_->link.FeedAfter(6000, script::Hex(ZRPOS, script::Pos(2048)));
  // After the first reposition the short frames cover 4 x 256 + 4 x 512 = 3072 bytes, so 1024 is
  // reached again at 5120. After the second they cover 6144, up to 14336, well inside the 60,000
  // bytes.
  z_->link.FeedAfter(16000, script::Hex(ZRPOS, script::Pos(8192)));
  EXPECT_TRUE(Send(r));
  EXPECT_EQ(r.data, file_);
  std::vector<size_t> lengths;
  for (const Frame* f : r.Subpackets()) lengths.push_back(f->data.size());
  // Find the runs after each reposition (marked by an empty ZCRCE frame,
  // which Subpackets leaves out): 256 x 4 (needs 3 good frames), then 512
  // x 4, then 1024; after the second, 256 x 8 (needs 7), 512 x 8, 1024.
  std::string runs;
  size_t prev = 0;
  int count = 0;
  for (size_t n : lengths) {
    // A run is written when the length changes; count is 0 only before the first frame, which has
    // no run to close. The last run is added after the loop.
    if (n != prev && count) {
      runs += std::to_string(prev) + "x" + std::to_string(count) + " ";
      count = 0;
    }
    prev = n;
    ++count;
  }
  runs += std::to_string(prev) + "x" + std::to_string(count);
  EXPECT_NE(runs.find("256x4 512x4 1024x"), std::string::npos) << runs;
  EXPECT_NE(runs.find("256x8 512x8 1024x"), std::string::npos) << runs;
  EXPECT_EQ(z_->s.retries, 2u);
}

TEST_F(SenderTest, FileCrcRequestIsAnsweredAndTheHeaderGoesAgain) {
  ScriptedReceiver r;
  r.crc_requests = 1;
  EXPECT_TRUE(Send(r));
  EXPECT_EQ(r.data, file_);
  // The sender answers with the plain register value, without the final inversion that subpacket
  // checks get.
  const uint32_t expected = Crc32Register(reinterpret_cast<const uint8_t*>(file_.data()), file_.size());
  int zfiles = 0;
  bool answered = false;
  for (const Frame& f : r.frames) {
    if (f.type == ZFILE && f.kind != Frame::kData) ++zfiles;
    if (f.type == ZCRC && f.kind == Frame::kHex) {
      EXPECT_EQ(f.pos(), expected);
      answered = true;
    }
  }
  EXPECT_TRUE(answered);
  // One header drew the ZCRC request, the other followed the answer and drew ZRPOS.
  EXPECT_EQ(zfiles, 2);
}

TEST_F(SenderTest, SkippedFileEndsWithTheCancelSequence) {
  ScriptedReceiver r;
  r.skip = true;
  // A skipped file still counts as a session carried through, so the result is true; the missing
  // data and the tail show the skip.
  EXPECT_TRUE(Send(r));
  EXPECT_TRUE(r.data.empty());
  const std::string sent = z_->link.Sent();
  EXPECT_EQ(sent.substr(sent.size() - 18), std::string(8, '\x18') + std::string(10, '\b'));
}

TEST_F(SenderTest, NoReceiverAnswer) {
  struct Case {
    const char* what;
    std::string answer;
  } cases[] = {
      {"silence", ""},
      {"cancelled", std::string(10, '\x18')},
      {"ten other headers", [] {
         std::string s;
         for (int i = 0; i < 10; ++i) s += script::Hex(ZNAK);
         return s;
       }()},
  };
  for (const Case& c : cases) {
    Fresh();
    // The whole answer lies on the line before the send starts, and with no peer set nothing
    // further arrives.
    z_->link.Feed(c.answer);
    EXPECT_FALSE(SendSession(z_->s, z_->files, "C:\\SEND.BIN", true)) << c.what;
  }
}

// DOS files that fail where a case wants.
struct FaultyFiles : DosFiles {
  int reads_left = -1;  // reads that succeed before every one fails; -1: none fails
  bool seeks_fail = false;
  bool Read(uint8_t* buffer, uint16_t max, uint16_t& got) override {
    // Zero is tested before counting down, so once the reads are used up the counter stays at 0
    // and each later read fails too. A negative count is left alone.
    if (reads_left == 0) return false;
    if (reads_left > 0) --reads_left;
    return DosFiles::Read(buffer, max, got);
  }
  bool Seek(uint32_t position) override { return !seeks_fail && DosFiles::Seek(position); }
};

TEST_F(SenderTest, FileFaultsEndTheSendAsFailed) {
  struct Case {
    const char* what;
    int reads_left;
    bool seeks_fail;
    // Each read that succeeds yields one 1024-byte frame, so three reads give 3072 bytes.
    size_t data_sent;
    std::string sent_last;  // the tail of what the sender wrote
  } cases[] = {
      {"a read fails midway", 3, false, 3 * 1024, std::string(8, '\x18') + std::string(10, '\b')},
      {"the start position cannot be set", -1, true, 0, script::Hex(ZFERR, script::Flags(ZCRESUM)) + std::string(8, '\x18') + std::string(10, '\b')},
  };
  for (const Case& c : cases) {
    Fresh();
    ScriptedReceiver r;
    FaultyFiles files;
    files.reads_left = c.reads_left;
    files.seeks_fail = c.seeks_fail;
    z_->link.SetPeer(std::ref(r));
    // Takes away earlier records, so the comparison below sees those of this send alone.
    RecordedTransfers();
    // A file fault does not make the session return false; the failure shows in the transfer
    // record and in the cancel sequence.
    EXPECT_TRUE(SendSession(z_->s, files, "C:\\SEND.BIN", true)) << c.what;
    r(z_->link);  // what came after the receiver's last wait
    EXPECT_EQ(r.data, file_.substr(0, c.data_sent)) << c.what;
    const std::string& sent = z_->link.Sent();
    // Without this stop, a shorter stream would make the subtraction below wrap round and substr
    // throw.
    ASSERT_GE(sent.size(), c.sent_last.size()) << c.what;
    EXPECT_EQ(sent.substr(sent.size() - c.sent_last.size()), c.sent_last) << c.what;
    EXPECT_EQ(RecordedTransfers(), std::vector<std::string>{"ZModem upload SEND.BIN failed"}) << c.what;
  }
}

TEST_F(SenderTest, UploadWindow) {
  UseWindow(WindowKind::kUpload, 19200, true);
  ScriptedReceiver r;
  r.flags = CANFDX;
  EXPECT_TRUE(Send(r));
  EXPECT_NE(Row(5).find("ZModem Upload"), std::string::npos);
  // 9000 bytes in frames of 1024 end within the ninth, hence block 9.
  EXPECT_EQ(Row(11).substr(9, 47), "Bytes Sent    : 9000           Current Block: 9");
  // The receiver offers only CANFDX here, so without CANFC32 the window has to name CRC16.
  EXPECT_EQ(Row(8).substr(9, 51), "Name          : SEND.BIN       Block Check  : CRC16");
}

}  // namespace
}  // namespace tolvan::zmodem
