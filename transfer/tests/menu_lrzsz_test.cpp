// The protocol menus for real, with lrzsz as the remote system on
// 127.0.0.1: the ZModem item both ways, and external protocol entries whose
// batches run lrzsz's rz and sb over the open line.
#include <sys/stat.h>

#include "host/line_backends.h"
#include "transfer/folders.h"
#include "transfer/protocol_menu.h"
#include "transfer/tests/transfer_records.h"
#include "transfer/tests/lrzsz_peer.h"
#include "transfer/tests/xmodem_test_support.h"

namespace tolvan {
namespace {

using testing::RemotePeer;

// Each test gets a fresh temporary folder that serves as the current folder and as drive C:, with
// a "remote" subfolder where the lrzsz command runs. A test makes its peer first, then Call, then
// queues the menu key, and only then runs ChooseProtocol, which returns once the transfer is over.
class MenuLrzsz : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip leaves SetUp before either path is set; TearDown still runs then, which is why it
    // tests both for empty.
    for (const char* p : {"sz", "rz", "sb", "rb"})
      if (!testing::HaveProgram(p)) GTEST_SKIP() << "lrzsz (" << p << ") is not installed";
    char pattern[] = "/tmp/tolvan-extprot-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::filesystem::create_directory(dir_ / "remote");
    old_cwd_ = std::filesystem::current_path();
    // The tests place "extprots.sls" and the batch here, since a batch is looked for in the
    // current folder before PATH.
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    pc::ResetMachine();
    if (!old_cwd_.empty()) std::filesystem::current_path(old_cwd_);
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  // Needs a peer that is already listening, as its port goes into the line's address. A failed
  // ASSERT in here ends only this helper, not the calling test.
  void Call(const RemotePeer& peer) {
    pc::MachineConfig config;
    std::string error;
    config.com[0] = host::MakeLineBackend({"tcp", peer.Address()}, {}, error);
    ASSERT_TRUE(config.com[0]) << error;
    // Index 2 is drive C:, so "C:\\IN" below is dir_ / "IN" on the host.
    config.drives[2] = dir_;
    pc::ResetMachine(std::move(config), &screen_);
    Settings().main.ComPort = 1;
    Settings().main.UploadDir = "C:\\";
    Settings().main.DownloadDir = "C:\\IN";
    ui::ToolkitStartup();
    serial::ComInit(1024, 1024, 0, 0, 0);
    ASSERT_TRUE(serial::ComOpen(1, 115000, 'N', 8, 1));
    // Carrier comes up only while the machine runs, so the wait halts in short steps, for five
    // seconds at most.
    const uint64_t end = pc::MonotonicMicros() + 5'000'000;
    while (!serial::ComCarrier() && pc::MonotonicMicros() < end) pc::HaltFor(10000);
    ASSERT_TRUE(serial::ComCarrier());
    screen_.OnStallDo(nullptr);
  }

  // Fills entry 0 and leaves the other five zeroed, so they have no name and add no menu item. The
  // one names flag serves both directions.
  void WriteEntry(const char* name, const char* download, const char* upload, const char* hot, const char* names) {
    ExtProtocolTable t{};
    t.Names[0].set(name);
    t.DownloadBatch[0].set(download);
    t.UploadBatch[0].set(upload);
    t.HotChar[0].set(hot);
    t.DownloadNames[0].set(names);
    t.UploadNames[0].set(names);
    testing::WriteFile(dir_ / "extprots.sls", std::string(reinterpret_cast<const char*>(&t), sizeof t));
  }

  std::filesystem::path dir_, old_cwd_;
  host::HeadlessFrontEnd screen_;
};

TEST_F(MenuLrzsz, ZmodemItemBothWays) {
  const std::string data = testing::TestData(30000, 5);
  std::filesystem::create_directory(dir_ / "IN");
  testing::WriteFile(dir_ / "remote" / "zin.bin", data);
  testing::WriteFile(dir_ / "ZOUT.BIN", data);
  bool result = false;
  {
    SCOPED_TRACE("download into the download folder");
    RemotePeer peer("exec sz -b zin.bin 2>/dev/null", (dir_ / "remote").string());
    Call(peer);
    // An entry without a name gives a complete table but no external item, so "z" can only mean
    // the built-in ZModem.
    WriteEntry("", "", "", "", "N");
    ProtocolContext context;
    context.current_speed = 115000;
    context.zmodem_result = &result;
    screen_.Type("z");
    ChooseProtocol(1, context);
    EXPECT_TRUE(result);
    // Compared inside EXPECT_TRUE so that a mismatch does not print 30000 bytes of data.
    EXPECT_TRUE(testing::ReadFile(dir_ / "IN" / "ZIN.BIN") == data);
    serial::ComClose();
  }
  {
    SCOPED_TRACE("upload of the chosen file");
    RemotePeer peer("exec rz -b 2>/dev/null", (dir_ / "remote").string());
    Call(peer);
    ProtocolContext context;
    context.current_speed = 115000;
    context.zmodem_result = &result;
    context.choose_file = [](char kind, std::string& path) {
      // A bare name, found in the current folder; the return value refuses anything but an upload
      // request.
      path = "ZOUT.BIN";
      return kind == 'U';
    };
    // Still true from the download, which would let a failed upload pass.
    result = false;
    screen_.Type("z");
    ChooseProtocol(2, context);
    EXPECT_TRUE(result);
    EXPECT_EQ(peer.Wait(10000), 0);  // the session ended in order, not cancelled
    EXPECT_TRUE(testing::ReadFile(dir_ / "remote" / "zout.bin") == data);
  }
}

TEST_F(MenuLrzsz, DownloadWithRzFromPathLandsInTheDownloadFolder) {
  const std::string data = testing::TestData(150000, 3);
  testing::WriteFile(dir_ / "remote" / "sent.bin", data);
  // A machine.cfg where TOLVAN would read it at its next start.
  testing::WriteFile(dir_ / "remote" / "machine.cfg", "com1 = exec:touch ran\n");
  RemotePeer peer("exec sz -b sent.bin machine.cfg 2>/dev/null", (dir_ / "remote").string());
  Call(peer);
  // "RZ", as the form stores it, is lrzsz's rz on PATH; no names needed.
  WriteEntry("lrzsz ZModem", "RZ", "SZ", "L", "N");
  screen_.Type("l");
  RecordedTransfers();
  ChooseProtocol(1, {});
  EXPECT_EQ(peer.Wait(), 0);
  EXPECT_EQ(RecordedTransfers(), std::vector<std::string>{"lrzsz ZModem download OK"});
  EXPECT_EQ(testing::ReadFile(dir_ / "IN" / "sent.bin"), data);  // the folder made for it
  // The batch must run in the download folder: run in the current folder, rz would have put the
  // second file here.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "machine.cfg"));
  EXPECT_EQ(CurrentDirectory(), "C:\\");
  // The screen is new for each test, so these counts show exactly one suspend and resume around
  // the external program.
  EXPECT_EQ(screen_.suspends(), 1);
  EXPECT_EQ(screen_.resumes(), 1);
}

TEST_F(MenuLrzsz, UploadWithAYmodemBatchInTheCurrentFolder) {
  const std::string data = testing::TestData(70000, 4);
  // The blank and the apostrophe check that the path reaches the batch as one quoted word.
  testing::WriteFile(dir_ / "it's here.bin", data);
  // A batch as the help file describes it: the line on stdin and stdout,
  // the chosen file as $1. It is not executable: it runs through sh.
  testing::WriteFile(dir_ / "ysend.bat", "exec sb -k \"$1\" 2>/dev/null\n");
  RemotePeer peer("exec rb 2>/dev/null", (dir_ / "remote").string());
  Call(peer);
  // "YSEND" has to find "ysend.bat", by added extension and in lower case; the last "Y" has the
  // file name passed on.
  WriteEntry("YModem batch", "YRECV", "YSEND", "Y", "Y");
  ProtocolContext context;
  context.choose_file = [&](char kind, std::string& path) {
    EXPECT_EQ(kind, 'U');
    // The DOS path is upper case while the host file is lower case, so the batch can open it only
    // if the path is matched to the real name.
    path = "C:\\IT'S HERE.BIN";
    return true;
  };
  screen_.Type("y");
  ChooseProtocol(2, context);
  EXPECT_EQ(peer.Wait(), 0);
  EXPECT_EQ(testing::ReadFile(dir_ / "remote" / "it's here.bin"), data);
}

}  // namespace
}  // namespace tolvan
