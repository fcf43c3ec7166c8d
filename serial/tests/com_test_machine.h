// A machine for the driver tests: test lines on COM1, COM3 and COM4 (COM2 has
// no UART), sped up so that whole rings fill in a moment, and helpers that
// let the emulated line run until something has happened.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/test_line.h"
#include "platform/cpu.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "platform/uart.h"
#include "serial/com_driver.h"

namespace serial::testing {

class ComMachine : public ::testing::Test {
 protected:
  void SetUp() override { Boot(1000); }
  void TearDown() override {
    pc::SetPortTrace({});
    pc::ResetMachine();
  }

  void Boot(unsigned speedup) {
    pc::MachineConfig config;
    for (int i : {0, 2, 3}) {
      auto line = std::make_unique<host::TestLine>();
      lines_[i] = line.get();
      config.com[i] = std::move(line);
    }
    lines_[1] = nullptr;
    config.line_speedup = speedup;
    pc::ResetMachine(std::move(config));
  }

  host::TestLine& Line(int port = 1) { return *lines_[port - 1]; }

  // Lets the machine run (taking interrupts) until done() or about timeout_ms.
  static bool RunUntil(const std::function<bool()>& done, int timeout_ms = 3000) {
    uint64_t end = pc::MonotonicMicros() + static_cast<uint64_t>(timeout_ms) * 1000;
    while (!done()) {
      if (pc::MonotonicMicros() >= end) return false;
      pc::HaltFor(1000);
    }
    return true;
  }
  // Pushes bytes and waits until the UART and handler have taken all of them.
  void Feed(const std::string& bytes, int port = 1) {
    Line(port).Push(bytes);
    ASSERT_TRUE(RunUntil([&] { return Line(port).Pending() == 0; }));
    pc::HaltFor(2000);  // the last byte's own interrupt
  }
  // Waits until the line has carried n bytes out.
  bool WaitSent(size_t n, int port = 1) { return RunUntil([&] { return Line(port).Sent().size() >= n; }); }

  static std::string Drain() {
    std::string got;
    uint8_t ch;
    while (ComGetByte(ch)) got += static_cast<char>(ch);
    return got;
  }

  struct Access {
    bool write;
    uint16_t port;
    uint8_t value;
    bool operator==(const Access&) const = default;
  };
  void Trace() {
    trace_.clear();
    pc::SetPortTrace([this](bool w, uint16_t port, uint8_t v) { trace_.push_back({w, port, v}); });
  }
  std::vector<Access> Writes(uint16_t port) const {
    std::vector<Access> out;
    for (const Access& a : trace_)
      if (a.write && a.port == port) out.push_back(a);
    return out;
  }

  host::TestLine* lines_[4] = {};
  std::vector<Access> trace_;
};

}  // namespace serial::testing
