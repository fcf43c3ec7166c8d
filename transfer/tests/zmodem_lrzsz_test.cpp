// ZModem against lrzsz over a tcp: line: sz to our receive and our send to
// rz, with skipping, crash recovery and a receiver that streams.
#include <gtest/gtest.h>

#include "transfer/tests/transfer_records.h"
#include "transfer/tests/zmodem_line_fixture.h"
#include "transfer/zmodem.h"

namespace tolvan::ztest {
namespace {

using SzToUs = ZmodemLineTest;
using UsToRz = ZmodemLineTest;

// Both ends must agree that the session finished: the receive returns true and sz exits with 0.
// With an empty directory argument the file lands in the current directory, and data.bin arrives
// there under its DOS name DATA.BIN.
TEST_F(SzToUs, OneFile) {
  const std::string data = RandomBytes(150'000, 1);
  WriteFile(remote_ / "data.bin", data);
  Connect("sz -b data.bin");
  EXPECT_TRUE(ZmodemReceive("", 1, 115000, true));
  EXPECT_EQ(HangUp(), 0);
  EXPECT_EQ(ReadFile(local_ / "DATA.BIN"), data);
  // A damaged block that was sent again would still give the right file, so the retry count is
  // checked separately.
  EXPECT_EQ(LastZmodemStats().retries, 0u);
  EXPECT_TRUE(fs::exists(local_ / "text.txt"));
}

TEST_F(SzToUs, BatchWithEveryByteValueIntoADirectory) {
  // The text contains an asterisk, CAN and B, the bytes that open a ZModem hex header, so content
  // that looks like a frame must still arrive as data. The literal is split after \x18 because the
  // hex escape would otherwise take B00 as further digits.
  const std::string all = AllByteValues(40), empty, text = "line one\r\nline two\n*\x18" "B00\r\n";
  const std::string big = RandomBytes(300'000, 2);
  WriteFile(remote_ / "all.bin", all);
  WriteFile(remote_ / "empty.txt", empty);
  WriteFile(remote_ / "text.txt", text);
  WriteFile(remote_ / "big.bin", big);
  fs::create_directories(local_ / "DOWN");
  Connect("sz -b all.bin empty.txt text.txt big.bin");
  EXPECT_TRUE(ZmodemReceive("C:\\DOWN", 1, 115000, true));
  EXPECT_EQ(HangUp(), 0);
  EXPECT_EQ(ReadFile(local_ / "DOWN" / "ALL.BIN"), all);
  // ReadFile returns an empty string for a missing file too, so the zero-length file needs an
  // existence check.
  EXPECT_TRUE(fs::exists(local_ / "DOWN" / "EMPTY.TXT"));
  EXPECT_EQ(ReadFile(local_ / "DOWN" / "TEXT.TXT"), text);
  EXPECT_EQ(ReadFile(local_ / "DOWN" / "BIG.BIN"), big);
}

// Unlike DOWN in the batch test, TOLVAN is not created beforehand, and its path is given with a
// trailing backslash.
TEST_F(SzToUs, MissingDownloadDirectoryIsMade) {
  const std::string data = RandomBytes(5'000, 3);
  WriteFile(remote_ / "data.bin", data);
  Connect("sz -b data.bin");
  EXPECT_TRUE(ZmodemReceive("C:\\TOLVAN\\", 1, 115000, true));
  EXPECT_EQ(HangUp(), 0);
  EXPECT_EQ(ReadFile(local_ / "TOLVAN" / "DATA.BIN"), data);
}

TEST_F(SzToUs, EscapingEveryControlCharacter) {
  const std::string all = AllByteValues(8);
  WriteFile(remote_ / "all.bin", all);
  Connect("sz -b -e all.bin");
  EXPECT_TRUE(ZmodemReceive("", 1, 115000, false));
  EXPECT_EQ(HangUp(), 0);
  EXPECT_EQ(ReadFile(local_ / "ALL.BIN"), all);
}

// The -o option makes sz protect its frames with a 16-bit CRC, so the receiver has to check that
// form as well.
TEST_F(SzToUs, CrcSixteenSender) {
  const std::string data = RandomBytes(40'000, 3);
  WriteFile(remote_ / "c16.bin", data);
  Connect("sz -b -o c16.bin");
  EXPECT_TRUE(ZmodemReceive("", 1, 115000, true));
  EXPECT_EQ(HangUp(), 0);
  EXPECT_EQ(ReadFile(local_ / "C16.BIN"), data);
}

TEST_F(SzToUs, ExistingFileIsSkippedAndKept) {
  WriteFile(remote_ / "keep.txt", "what the remote has, longer than ours");
  WriteFile(remote_ / "next.txt", "the next file");
  WriteFile(local_ / "KEEP.TXT", "ours");
  Connect("sz -b keep.txt next.txt");
  // The returned list is dropped to empty the record, so that the comparison at the end sees this
  // session's entries alone.
  RecordedTransfers();
  EXPECT_TRUE(ZmodemReceive("", 1, 115000, true));
  HangUp();
  EXPECT_EQ(ReadFile(local_ / "KEEP.TXT"), "ours");
  EXPECT_EQ(ReadFile(local_ / "NEXT.TXT"), "the next file");
  EXPECT_EQ(RecordedTransfers(),
            (std::vector<std::string>{"ZModem download KEEP.TXT skipped", "ZModem download NEXT.TXT OK"}));
}

TEST_F(SzToUs, CutOffTransferResumesWithRecovery) {
  const std::string data = RandomBytes(400'000, 4);
  WriteFile(remote_ / "resume.bin", data);
  Connect("sz -b resume.bin", PeerOptions{.cut_after = 150'000});
  RecordedTransfers();
  EXPECT_FALSE(ZmodemReceive("", 1, 115000, true));
  HangUp();
  EXPECT_EQ(RecordedTransfers(), std::vector<std::string>{"ZModem download RESUME.BIN failed"});
  const std::string part = ReadFile(local_ / "RESUME.BIN");
  // Without these two bounds the prefix check would also pass for an empty file or a complete one.
  ASSERT_GT(part.size(), 0u);
  ASSERT_LT(part.size(), data.size());
  EXPECT_EQ(part, data.substr(0, part.size())) << "the kept part is a good prefix";

  // Connecting again reboots the machine and starts a new sz, but the local folder and the partial
  // file in it stay. The -r option matters: without it an existing file is skipped, as the test
  // above shows.
  Connect("sz -b -r resume.bin");
  EXPECT_TRUE(ZmodemReceive("", 1, 115000, true));
  EXPECT_EQ(HangUp(), 0);
  EXPECT_EQ(ReadFile(local_ / "RESUME.BIN"), data);
}

TEST_F(SzToUs, CompleteFileIsNotResumedAgain) {
  const std::string data = RandomBytes(5000, 5);
  WriteFile(remote_ / "done.bin", data);
  WriteFile(local_ / "DONE.BIN", data);
  Connect("sz -b -r done.bin");
  EXPECT_TRUE(ZmodemReceive("", 1, 115000, true));
  HangUp();
  EXPECT_EQ(ReadFile(local_ / "DONE.BIN"), data);
}

TEST_F(UsToRz, OneFileWithTheZfinExchange) {
  const std::string data = RandomBytes(120'000, 6) + AllByteValues(4);
  WriteFile(local_ / "UP.BIN", data);
  Connect("rz -b");
  RecordedTransfers();
  EXPECT_TRUE(ZmodemSend("C:\\UP.BIN", true, 1, 115000));
  // There is no hang-up before this wait: rz has to exit by itself, with the line still open,
  // because the session was ended properly.
  EXPECT_EQ(peer_->Wait(20), 0);
  EXPECT_EQ(RecordedTransfers(), std::vector<std::string>{"ZModem upload UP.BIN OK"});
  EXPECT_EQ(ReadFile(remote_ / "up.bin"), data);
  EXPECT_EQ(LastZmodemStats().retries, 0u);
}

TEST_F(UsToRz, ReceiverThatAsksForEveryControlCharacterEscaped) {
  // rz -e drops every control character that comes unescaped.
  const std::string data = AllByteValues(16) + RandomBytes(40'000, 9);
  WriteFile(local_ / "CTL.BIN", data);
  Connect("rz -b -e");
  EXPECT_TRUE(ZmodemSend("C:\\CTL.BIN", true, 1, 115000));
  EXPECT_EQ(peer_->Wait(20), 0);
  EXPECT_EQ(ReadFile(remote_ / "ctl.bin"), data);
  // A control character sent bare would be dropped by rz and spoil its block, so zero retries
  // shows that the escaping was right from the first block.
  EXPECT_EQ(LastZmodemStats().retries, 0u);
}

TEST_F(UsToRz, EndingWithTheCancelSequenceKeepsTheFile) {
  const std::string data = RandomBytes(30'000, 7);
  WriteFile(local_ / "MENU.BIN", data);
  Connect("rz -b");
  EXPECT_TRUE(ZmodemSend("MENU.BIN", false, 1, 115000));
  // The call is ended from this side and the exit code of rz is left unchecked; what counts is
  // that the file it received survives the cancel.
  HangUp();
  EXPECT_EQ(ReadFile(remote_ / "menu.bin"), data);
}

TEST_F(UsToRz, ResumesWhereTheReceiverAsks) {
  const std::string data = RandomBytes(200'000, 8);
  WriteFile(local_ / "PART.BIN", data);
  // rz already holds the first 70,000 of 200,000 bytes, so 130,000 remain. A wrong starting offset
  // would leave a gap or a repeat in the joined file.
  WriteFile(remote_ / "part.bin", data.substr(0, 70'000));
  Connect("rz -b -r");
  EXPECT_TRUE(ZmodemSend("PART.BIN", true, 1, 115000));
  EXPECT_EQ(peer_->Wait(20), 0);
  EXPECT_EQ(ReadFile(remote_ / "part.bin"), data);
}

TEST_F(UsToRz, MissingFileFails) {
  Connect("rz -b");
  RecordedTransfers();
  EXPECT_FALSE(ZmodemSend("C:\\NOPE.BIN", true, 1, 115000));
  HangUp();
  // A failed upload is recorded with the path as it was given, while the successful one above is
  // recorded as plain UP.BIN.
  EXPECT_EQ(RecordedTransfers(), std::vector<std::string>{"ZModem upload C:\\NOPE.BIN failed"});
}

}  // namespace
}  // namespace tolvan::ztest
