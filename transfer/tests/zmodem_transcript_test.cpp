// The receiver and the sender against sessions recorded between lrzsz's sz
// and rz (transcripts/*.txt, made by transcripts/record.py): the receiver
// is given what sz wrote, the sender what rz wrote, each chunk when the
// session waits for input. The frames, escapes and checks come from lrzsz,
// not from our writers, so a fault our frame writer and reader share shows
// here; and the checks our sender puts on headers and subpackets must be
// the ones sz put on the same bytes, and what sz escaped (all control
// characters, when rz asked so) we escape too.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "platform/dos.h"
#include "transfer/tests/zmodem_machine_fixture.h"
#include "transfer/zmodem_file_info.h"
#include "transfer/zmodem_receive.h"
#include "transfer/zmodem_send.h"

namespace tolvan::zmodem {
namespace {

using script::Frame;

struct Transcript {
  struct File {
    std::string name, data;
  };
  std::vector<File> files;
  // In order: 'S' what sz wrote, 'R' what rz wrote.
  std::vector<std::pair<char, std::string>> chunks;

  std::string Written(char side) const {
    std::string all;
    for (const auto& [tag, bytes] : chunks)
      if (tag == side) all += bytes;
    return all;
  }
};

std::string FromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

Transcript Load(const std::string& name) {
  Transcript t;
  std::ifstream in(std::string(TOLVAN_SOURCE_DIR) + "/transfer/tests/transcripts/" + name + ".txt");
  EXPECT_TRUE(in) << "no transcript " << name;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string tag, value;
    words >> tag >> value;
    if (tag == "file") {
      t.files.push_back({value, {}});
    } else if (tag == "F") {
      t.files.back().data += FromHex(value);
    } else if (tag == "S" || tag == "R") {
      if (t.chunks.empty() || t.chunks.back().first != tag[0]) t.chunks.push_back({tag[0], {}});
      t.chunks.back().second += FromHex(value);
    }
  }
  return t;
}

// The far end of a recorded session: its next chunk each time the session
// under test waits for input.
class Replay {
 public:
  Replay(const Transcript& t, char far_side) {
    for (const auto& [tag, bytes] : t.chunks)
      if (tag == far_side) chunks_.push_back(bytes);
  }
  void operator()(MemoryLink& link) {
    if (next_ < chunks_.size()) link.Feed(chunks_[next_++]);
  }
  bool Done() const { return next_ == chunks_.size(); }

 private:
  std::vector<std::string> chunks_;
  size_t next_ = 0;
};

// Header types in order, a repeat of the one before counted once (rz sends
// its first ZRINIT twice).
std::vector<int> HeaderTypes(const std::string& stream) {
  script::Decoder decoder;
  std::vector<int> types;
  for (const Frame& f : decoder.Take(stream))
    if (f.kind != Frame::kData && (types.empty() || types.back() != f.type)) types.push_back(f.type);
  return types;
}

// What a binary header or a data subpacket carries, its check aside.
std::string Content(const Frame& f) {
  if (f.kind == Frame::kData) return "data " + f.data + static_cast<char>(f.end);
  return "header " + std::to_string(f.type) + std::string(f.header.begin(), f.header.end());
}

// The control characters a stream carries plain, by their low seven bits.
std::set<int> PlainControls(const std::string& stream) {
  std::set<int> found;
  for (const char c : stream)
    if ((c & 0x60) == 0) found.insert(c & 0x7F);
  return found;
}

const char* const kSessions[] = {"sz-to-rz", "sz-to-rz-escaped", "sz-crc16-to-rz", "sz-window-to-rz",
                                 "sz-two-files-to-rz"};

class TranscriptTest : public MachineTest {};

TEST_F(TranscriptTest, ReceiverTakesWhatSzSent) {
  for (const char* name : kSessions) {
    SCOPED_TRACE(name);
    Fresh();
    fs::remove_all(dir_ / "IN");
    fs::create_directory(dir_ / "IN");
    const Transcript t = Load(name);
    ASSERT_FALSE(t.files.empty());
    Replay sz(t, 'S');
    z_->link.SetPeer(std::ref(sz));
    EXPECT_TRUE(ReceiveSession(z_->s, z_->files, "C:\\IN"));
    EXPECT_TRUE(sz.Done()) << "sz's part of the session was not all read";
    EXPECT_EQ(z_->s.check_failures, 0u);
    EXPECT_EQ(z_->s.retries, 0u);
    for (const auto& file : t.files) {
      const fs::path local = dir_ / "IN" / LocalFileName(file.name);
      EXPECT_EQ(Read(local), file.data) << file.name;
      // sz's octal time (2010-01-01 00:00:00) as the file's DOS time.
      pc::dos::FindData found;
      ASSERT_EQ(pc::dos::FindFirst("C:\\IN\\" + LocalFileName(file.name), 0, found), 0);
      EXPECT_EQ(found.date, (30 << 9) | (1 << 5) | 1) << file.name;
      EXPECT_EQ(found.time, 0) << file.name;
    }
    // Our answers are rz's, frame for frame.
    EXPECT_EQ(HeaderTypes(z_->link.Sent()), HeaderTypes(t.Written('R')));
  }
}

TEST_F(TranscriptTest, SenderFollowsWhatRzSent) {
  // Sessions in which rz's answers do not depend on the sender's choices.
  for (const char* name : {"sz-to-rz", "sz-to-rz-escaped"}) {
    SCOPED_TRACE(name);
    Fresh();
    const Transcript t = Load(name);
    ASSERT_EQ(t.files.size(), 1u);
    const std::string& data = t.files[0].data;
    Write(dir_ / "SAMPLE.BIN", data);
    Replay rz(t, 'R');
    z_->link.SetPeer(std::ref(rz));
    EXPECT_TRUE(SendSession(z_->s, z_->files, "SAMPLE.BIN", true));
    EXPECT_TRUE(rz.Done()) << "rz's part of the session was not all read";
    EXPECT_EQ(z_->s.retries, 0u);

    // What we sent, beside what sz sent: the file's bytes in the data
    // subpackets, and for every header and subpacket with the same
    // content in both, the same check bytes.
    script::Decoder ours_decoder, sz_decoder;
    const std::vector<Frame> ours = ours_decoder.Take(z_->link.Sent());
    std::map<std::string, std::string> sz_checks;
    for (const Frame& f : sz_decoder.Take(t.Written('S'))) {
      if (f.kind == Frame::kHex) continue;
      sz_checks[Content(f)] = f.check;
    }
    std::string sent_data;
    int last_header = -1, compared = 0;
    for (const Frame& f : ours) {
      if (f.kind == Frame::kHex) continue;
      if (f.kind == Frame::kData) {
        if (last_header == ZDATA) sent_data += f.data;
      } else {
        last_header = f.type;
      }
      const std::string key = Content(f);
      const auto it = sz_checks.find(key);
      if (it == sz_checks.end()) continue;
      ++compared;
      EXPECT_EQ(f.check, it->second) << key.substr(0, 12);
    }
    EXPECT_EQ(sent_data, data);
    // ZDATA, ZEOF and the three subpackets at least.
    EXPECT_GE(compared, 5);
    const std::set<int> sz_plain = PlainControls(t.Written('S'));
    for (const int c : PlainControls(z_->link.Sent())) EXPECT_TRUE(sz_plain.count(c)) << "sent plain: " << c;
  }
}

}  // namespace
}  // namespace tolvan::zmodem
