// XModem with lrzsz's sx and rx as the remote system, over a TCP line on
// 127.0.0.1: every variant both ways, and a remote that cancels, goes
// silent or hangs up.
#include <signal.h>

#include <chrono>
#include <thread>

#include "host/line_backends.h"
#include "transfer/tests/lrzsz_peer.h"
#include "transfer/tests/xmodem_test_support.h"
#include "transfer/xmodem.h"

namespace tolvan {
namespace {

using namespace xmodem;
using testing::RemotePeer;

class LrzszInterop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::HaveProgram("sx") || !testing::HaveProgram("rx")) GTEST_SKIP() << "lrzsz (sx, rx) is not installed";
    char pattern[] = "/tmp/tolvan-lrzsz-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::filesystem::create_directory(dir_ / "remote");
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    XPortClose();
    pc::ResetMachine();
    if (!old_cwd_.empty()) std::filesystem::current_path(old_cwd_);
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  // The machine with COM1 calling the peer; the port open as the terminal
  // has it and the line up; then the transfer layer takes it.
  void Call(const RemotePeer& peer) {
    pc::MachineConfig config;
    std::string error;
    config.com[0] = host::MakeLineBackend({"tcp", peer.Address()}, {}, error);
    ASSERT_TRUE(config.com[0]) << error;
    config.line_speedup = 10;
    config.drives[2] = dir_;
    pc::ResetMachine(std::move(config));
    ui::ToolkitStartup();
    serial::ComInit(1024, 1024, 0, 0, 0);
    ASSERT_TRUE(serial::ComOpen(1, 9600, 'N', 8, 1));
    const uint64_t end = pc::MonotonicMicros() + 5'000'000;
    while (!serial::ComCarrier() && pc::MonotonicMicros() < end) pc::HaltFor(10000);
    ASSERT_TRUE(serial::ComCarrier());
    ASSERT_EQ(XPortOpen(1), 0);
  }

  // A receiver speaks first (rx sends its 'C' at once): it starts on a byte
  // from us, once the port layer has the line, so that its first request
  // cannot reach the serial driver instead while the line comes up.
  static std::string OnOurSignal(const std::string& command) {
    return "dd bs=1 count=1 of=/dev/null 2>/dev/null; " + command;
  }
  static void SignalTheRemote() { XPortPutByte('\r'); }

  static void ExpectPadded(const std::string& got, const std::string& sent) {
    ASSERT_GE(got.size(), sent.size());
    EXPECT_EQ(got.substr(0, sent.size()), sent);
    EXPECT_EQ(got.size() % 128, 0u);
    EXPECT_EQ(got.substr(sent.size()), std::string(got.size() - sent.size(), static_cast<char>(kSub)));
  }

  std::filesystem::path dir_, old_cwd_;
};

TEST_F(LrzszInterop, OurSendToRx) {
  struct Case {
    const char* rx;
    bool crc, one_k;
  } cases[] = {{"rx", false, false}, {"rx -c", true, false}, {"rx -c", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.rx) + (c.one_k ? " with 1K blocks" : ""));
    const std::string data = testing::TestData(4500, c.crc + 2 * c.one_k);
    testing::WriteFile(dir_ / "UP.BIN", data);
    std::filesystem::remove(dir_ / "remote" / "got.bin");
    RemotePeer peer(OnOurSignal(std::string("exec ") + c.rx + " got.bin 2>/dev/null"), (dir_ / "remote").string());
    Call(peer);
    SignalTheRemote();
    EXPECT_EQ(XmodemSend("UP.BIN", c.crc, c.one_k, XmodemDosClock()), kXmodemComplete);
    EXPECT_EQ(peer.Wait(), 0);
    ExpectPadded(testing::ReadFile(dir_ / "remote" / "got.bin"), data);
  }
}

TEST_F(LrzszInterop, SxToOurReceive) {
  struct Case {
    const char* sx;
    bool crc, one_k;
  } cases[] = {{"sx", false, false}, {"sx", true, false}, {"sx -k", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sx) + (c.crc ? " asked for CRC" : " asked for checksum"));
    const std::string data = testing::TestData(4500, 7 + c.crc + 2 * c.one_k);
    testing::WriteFile(dir_ / "remote" / "down.bin", data);
    RemotePeer peer(std::string("exec ") + c.sx + " down.bin 2>/dev/null", (dir_ / "remote").string());
    Call(peer);
    EXPECT_EQ(XmodemReceive("DOWN.BIN", c.crc, c.one_k, XmodemDosClock()), kXmodemComplete);
    EXPECT_EQ(peer.Wait(), 0);
    ExpectPadded(testing::ReadFile(dir_ / "DOWN.BIN"), data);
  }
}

TEST_F(LrzszInterop, RemoteCancelsOrHangsUpMidway) {
  const std::string data = testing::TestData(60000, 11);
  testing::WriteFile(dir_ / "remote" / "big.bin", data);
  testing::WriteFile(dir_ / "BIG.BIN", data);
  const std::string kHoldCall = "(while kill -0 $PPID; do sleep 1; done) 2>/dev/null & ";
  struct Case {
    const char* what;
    std::string command;
    bool send;  // we send
    int signal;
    uint8_t result;
  } cases[] = {
      // lrzsz answers SIGINT with its cancel sequence (CAN ... then
      // backspaces); the call stays up after it, held by a process that
      // lives as long as the test does, however slowly the host runs it.
      {"sx cancels", kHoldCall + "exec sx -k big.bin 2>/dev/null", false, SIGINT, kXmodemRemoteCancel},
      {"rx cancels", kHoldCall + OnOurSignal("exec rx -c got.bin 2>/dev/null"), true, SIGINT, kXmodemRemoteCancel},
      // Killed outright, the remote closes the call: carrier is lost.
      {"sx hangs up", "exec sx -k big.bin 2>/dev/null", false, SIGKILL, kXmodemNoCarrier},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir_ / "PART.BIN");
    std::filesystem::remove(dir_ / "remote" / "got.bin");
    RemotePeer peer(c.command, (dir_ / "remote").string());
    Call(peer);
    if (c.send) SignalTheRemote();
    // Once a few blocks have arrived, the remote gives up. The bound only
    // keeps a broken transfer from hanging the test: a loaded host may take
    // several of the receiver's 3 s start requests before blocks flow.
    const std::filesystem::path growing = c.send ? dir_ / "remote" / "got.bin" : dir_ / "PART.BIN";
    std::thread stop([&] {
      for (int i = 0; i < 6000; ++i) {
        std::error_code ec;
        if (std::filesystem::file_size(growing, ec) >= 4096 && !ec) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      peer.Signal(c.signal);
    });
    const uint8_t result = c.send ? XmodemSend("BIG.BIN", true, true, XmodemDosClock())
                                  : XmodemReceive("PART.BIN", true, true, XmodemDosClock());
    stop.join();
    EXPECT_EQ(result, c.result);
    if (!c.send) {
      const std::string part = testing::ReadFile(dir_ / "PART.BIN");
      EXPECT_GT(part.size(), 0u);
      EXPECT_LT(part.size(), data.size());
      EXPECT_EQ(part, data.substr(0, part.size()));  // what came is kept
    }
  }
}

TEST_F(LrzszInterop, SilentRemoteTimesOut) {
  // The remote never answers: every wait passes at once.
  testing::TestClock clock;
  {
    SCOPED_TRACE("receiving: three C, then ten NAKs, then two CAN");
    RemotePeer peer("exec cat > heard.bin", (dir_ / "remote").string());
    Call(peer);
    EXPECT_EQ(XmodemReceive("NONE.BIN", true, false, clock), kXmodemTimeouts);
    pc::Delay(50);
    XPortClose();
    serial::ComClose();
    pc::ResetMachine();
    peer.Wait(2000);
    EXPECT_EQ(testing::ReadFile(dir_ / "remote" / "heard.bin"), "CCC" + std::string(11, '\x15') + "\x18\x18");
  }
  {
    SCOPED_TRACE("sending: nobody asks within 30 s");
    testing::WriteFile(dir_ / "UP.BIN", "data");
    RemotePeer peer("exec cat > heard.bin", (dir_ / "remote").string());
    Call(peer);
    EXPECT_EQ(XmodemSend("UP.BIN", true, false, clock), kXmodemTimeouts);
  }
}

}  // namespace
}  // namespace tolvan
