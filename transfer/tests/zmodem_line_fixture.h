// A booted machine whose COM1 is a tcp: line to a LinePeer running an
// lrzsz program: the local side's drive C: is a fresh folder that is also
// the current directory, the remote program works in a folder of its own.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "host/line_backends.h"
#include "platform/cpu.h"
#include "platform/machine.h"
#include "serial/com_driver.h"
#include "transfer/tests/line_peer.h"
#include "ui/toolkit.h"

namespace tolvan::ztest {

namespace fs = std::filesystem;

inline std::string RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen() >> 24);
  return s;
}

inline std::string AllByteValues(int repeats) {
  std::string s;
  for (int r = 0; r < repeats; ++r)
    for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
  return s;
}

inline void WriteFile(const fs::path& p, const std::string& data) {
  std::ofstream(p, std::ios::binary) << data;
}

inline std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline bool HaveLrzsz() { return system("command -v sz >/dev/null 2>&1 && command -v rz >/dev/null 2>&1") == 0; }

class ZmodemLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveLrzsz()) GTEST_SKIP() << "lrzsz (sz, rz) is not installed";
    char pattern[] = "/tmp/tolvan-zmodem-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    local_ = root_ / "local";
    remote_ = root_ / "remote";
    fs::create_directories(local_);
    fs::create_directories(remote_);
    old_cwd_ = fs::current_path();
    fs::current_path(local_);
  }

  void TearDown() override {
    if (root_.empty()) return;
    serial::ComClose();
    pc::ResetMachine();
    fs::current_path(old_cwd_);
    if (HasFailure()) std::cerr << "peer log:\n" << ReadFile(root_ / "peer.log");
    fs::remove_all(root_);
  }

  // Starts the remote program and boots the machine with a line to it,
  // opened as the terminal opens it; waits for the call to come up.
  void Connect(const std::string& command, PeerOptions options = {}, unsigned speedup = 1000) {
    peer_ = std::make_unique<LinePeer>(command, remote_.string(), options, (root_ / "peer.log").string());
    ConnectLine({"tcp", peer_->Address()}, speedup);
  }

  // Boots the machine with COM1 on that line and opens it; waits for the
  // call to come up.
  void ConnectLine(const host::LineSpec& line, unsigned speedup) {
    pc::MachineConfig config;
    std::string error;
    config.com[0] = host::MakeLineBackend(line, {}, error);
    ASSERT_TRUE(config.com[0]) << error;
    config.line_speedup = speedup;
    config.drives[2] = local_;
    config.programs = programs_;
    pc::ResetMachine(std::move(config));
    ui::ToolkitStartup();
    serial::ComInit(1024, 1024, 0, 0, 0);
    ASSERT_TRUE(serial::ComOpen(1, 115000, 'N', 8, 1));
    const uint64_t until = pc::MonotonicMicros() + 5'000'000;
    while (!serial::ComCarrier() && pc::MonotonicMicros() < until) pc::Delay(5);
    ASSERT_TRUE(serial::ComCarrier()) << "the call to the peer did not come up";
  }

  // Ends the call, as a hang-up would, and lets the peer finish.
  int HangUp() {
    serial::ComRemove(true);
    pc::Delay(20);
    return peer_->Wait(20);
  }

  fs::path root_, local_, remote_, old_cwd_;
  // Known programs of the machine (DOS name -> host executable).
  std::vector<std::pair<std::string, fs::path>> programs_;
  std::unique_ptr<LinePeer> peer_;
};

}  // namespace tolvan::ztest
