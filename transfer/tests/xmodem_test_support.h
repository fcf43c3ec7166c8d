// A booted machine for the transfer tests: COM1 on a far end that the test
// scripts and that answers bytes as they leave the UART, drive C: in a
// fresh temporary folder that is also the current directory, the headless
// front end, and the serial driver open on COM1 as the terminal has it.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "config/setup_file.h"
#include "host/headless_frontend.h"
#include "host/test_line.h"
#include "platform/cpu.h"
#include "platform/machine.h"
#include "serial/com_driver.h"
#include "transfer/xmodem_clock.h"
#include "transfer/xport.h"
#include "ui/toolkit.h"

namespace tolvan::testing {

// A test line whose far end reacts to every byte the UART sends, and may
// act whenever the UART looks for bytes to receive.
class FarEnd : public host::TestLine {
 public:
  std::function<void(uint8_t)> on_byte;
  std::function<void()> on_poll;
  size_t Receive(uint8_t* buffer, size_t max) override {
    if (on_poll) on_poll();
    return host::TestLine::Receive(buffer, max);
  }
  void Transmit(const uint8_t* data, size_t count) override {
    host::TestLine::Transmit(data, count);
    for (size_t i = 0; i < count; ++i)
      if (on_byte) on_byte(data[i]);
  }
};

inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// Bytes of every value, in an order that shows misplaced blocks.
inline std::string TestData(size_t n, unsigned seed = 1) {
  std::string s(n, '\0');
  uint32_t x = seed * 2654435761u + 12345;
  for (auto& c : s) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 16);
  }
  return s;
}

class MachineFixture : public ::testing::Test {
 protected:
  // 9600 bps ten times faster: a 1K block takes about 0.1 s, and the host
  // can lag 13 ms before the 128-byte ring would overflow.
  static constexpr unsigned kSpeedup = 10;
  static constexpr int32_t kBps = 9600;

  void SetUp() override {
    char pattern[] = "/tmp/tolvan-transfer-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    pc::MachineConfig config;
    auto line = std::make_unique<FarEnd>();
    line_ = line.get();
    config.com[0] = std::move(line);
    config.line_speedup = kSpeedup;
    config.drives[2] = dir_;
    pc::ResetMachine(std::move(config), &screen_);
    serial::ComResetForTests();
    XPortResetForTests();
    ResetSetupState();
    Settings().main.ComPort = 1;
    ui::ToolkitStartup();
    line_->SetDcd(true);
    serial::ComInit(1024, 1024, 0, 0, 0);
    ASSERT_TRUE(serial::ComOpen(1, kBps, 'N', 8, 1));
    screen_.OnStallDo([] {});
  }

  void TearDown() override {
    XmodemUseRealClock();
    XPortClose();
    serial::ComClose();
    pc::ResetMachine();
    std::filesystem::current_path(old_cwd_);
    std::filesystem::remove_all(dir_);
  }

  // The transfer's timeouts pass this many times faster.
  void FastClock(double rate = 100) { XmodemUseTestClock(12 * 3600.0, rate); }

  std::filesystem::path dir_, old_cwd_;
  host::HeadlessFrontEnd screen_;
  FarEnd* line_ = nullptr;
};

}  // namespace tolvan::testing
