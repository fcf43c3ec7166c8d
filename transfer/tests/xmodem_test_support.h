// A booted machine for the transfer tests: COM1 on a far end that the test
// scripts and that answers bytes as they leave the UART, drive C: in a
// fresh temporary folder that is also the current directory, the headless
// front end, the serial driver open on COM1 as the terminal has it, and the
// transfer's clock for tests.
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

// The transfer's clock in tests: the time of day stands where the test
// puts it, and moves on only when a wait passes or the test says. A wait
// passes in full at once when the machine takes no interrupt for two
// spells of kQuietMicros with the port's receive ring still empty: the far
// end is silent. The far ends here answer within a few byte times of what they
// hear, and the machine takes every interrupt that is due before a wait
// may end, so a busy host cannot make a wait pass early; a timeout costs
// milliseconds, and the time a test reads back is exact. On a line without
// carrier a wait ends after one timer tick, as a wait on DOS's clock wakes
// at every tick.
class TestClock : public XmodemClock {
 public:
  static constexpr uint32_t kQuietMicros = 20'000;
  static constexpr double kTickSeconds = 0.055;

  explicit TestClock(double seconds_of_day = 12 * 3600.0) : now_(seconds_of_day) {}

  XmodemTime TimeOfDay() override {
    pc::InterruptWindow();  // DOS's clock is a service call: a window
    const auto centis = static_cast<int64_t>(now_ * 100.0 + 0.5) % (86400 * 100);
    return {static_cast<int>(centis / 360000), static_cast<int>(centis / 6000 % 60),
            static_cast<int>(centis / 100 % 60), static_cast<int>(centis % 100)};
  }
  bool Halt(double clock_seconds) override {
    // Two quiet spells in a row: what the UART sent may reach the far end
    // only in the last window of the first, and its answer then arrives in
    // the second.
    for (int quiet_spells = 0;;) {
      if (while_waiting) while_waiting();
      if (!XPortCarrier()) {
        Advance(kTickSeconds);
        return true;
      }
      if (quiet_spells == 2) break;
      if (!pc::HaltFor(kQuietMicros)) {
        ++quiet_spells;
      } else if (!XPortRxEmpty()) {
        return true;
      } else {
        quiet_spells = 0;
      }
    }
    Advance(clock_seconds);
    return false;
  }

  // Called as a wait begins and after each interrupt taken during it: the
  // far end may act while the transfer waits.
  std::function<void()> while_waiting;

  void Advance(double seconds) { now_ += seconds; }
  // Seconds since midnight of the first day, not wrapped.
  double Now() const { return now_; }

 private:
  double now_;
};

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
    Settings().main.ComPort = 1;
    ui::ToolkitStartup();
    line_->SetDcd(true);
    serial::ComInit(1024, 1024, 0, 0, 0);
    ASSERT_TRUE(serial::ComOpen(1, kBps, 'N', 8, 1));
    screen_.OnStallDo([] {});
  }

  void TearDown() override {
    XPortClose();
    serial::ComClose();
    pc::ResetMachine();
    std::filesystem::current_path(old_cwd_);
    std::filesystem::remove_all(dir_);
  }

  std::filesystem::path dir_, old_cwd_;
  TestClock clock_;
  host::HeadlessFrontEnd screen_;
  FarEnd* line_ = nullptr;
};

}  // namespace tolvan::testing
