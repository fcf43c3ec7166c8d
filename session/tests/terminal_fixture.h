// A booted machine for the terminal's tests: COM1 on a scripted test line,
// drive C: in a fresh temporary folder that is also the current directory,
// and the headless front end.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "config/setup_file.h"
#include "emulation/emulation.h"
#include "host/headless_frontend.h"
#include "host/test_line.h"
#include "platform/cpu.h"
#include "platform/machine.h"
#include "serial/com_driver.h"
#include "session/terminal.h"
#include "session/terminal_state.h"
#include "ui/toolkit.h"

namespace tolvan {

class TerminalFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tolvan-session-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::error_code ec;
    old_cwd_ = std::filesystem::current_path(ec);
    if (ec) old_cwd_ = std::filesystem::temp_directory_path();
    std::filesystem::current_path(dir_);
    BootMachine(1000);
    ui::ToolkitStartup();
    EmuStartup();
  }

  void TearDown() override {
    serial::ComClose();
    pc::ResetMachine();
    std::filesystem::current_path(old_cwd_);
    std::filesystem::remove_all(dir_);
  }

  // Boots the machine afresh with COM1 on a new test line at this speed-up.
  void BootMachine(unsigned line_speedup) {
    pc::MachineConfig config;
    auto line = std::make_unique<host::TestLine>();
    line_ = line.get();
    config.com[0] = std::move(line);
    config.line_speedup = line_speedup;
    config.drives[2] = dir_;
    pc::ResetMachine(std::move(config), &screen_);
  }

  // Opens COM1 as the terminal does, with the setup defaults.
  void OpenLine() {
    Settings().main = DefaultSetup();
    Settings().first_run = false;
    serial::ComInit(1024, 1024, 0, 0, 0);
    ASSERT_TRUE(serial::ComOpen(1, 2400, 'N', 8, 1));
  }

  // Runs the terminal loop until the line has delivered bytes and the
  // driver's ring is empty.
  void RunLoop(std::string_view bytes = {}) {
    line_->Push(bytes);
    bool busy = true;
    for (int idle = 0; idle < 20;) {
      TerminalPass(busy);
      if (busy || line_->Pending() || serial::ComCharReady()) idle = 0;
      else ++idle, pc::Delay(1);
    }
  }

  // Lets the emulated line carry what was sent.
  void Drain() {
    for (int i = 0; i < 50; ++i) pc::Delay(1);
  }

  std::filesystem::path dir_, old_cwd_;
  host::HeadlessFrontEnd screen_;
  host::TestLine* line_ = nullptr;
};

}  // namespace tolvan
