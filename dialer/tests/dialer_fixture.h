// A booted machine for the dialing directory's tests: COM1 on a scripted
// modem, drive C: in a fresh temporary folder that is also the current
// directory, "setup.sls" holding the defaults, and the headless front end.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "config/setup_file.h"
#include "dialer/dial_entry.h"
#include "dialer/dialer_state.h"
#include "host/headless_frontend.h"
#include "host/scan_codes.h"
#include "host/test_line.h"
#include "platform/cpu.h"
#include "platform/machine.h"
#include "serial/com_driver.h"
#include "ui/toolkit.h"

namespace dialer::testing {

// The far end of the line as a modem: every command line the program sends
// (up to its CR) is recorded and handed to the test's reply function, which
// may push a reply, raise carrier or script keys.
class ScriptedModem : public host::TestLine {
 public:
  std::function<void(const std::string& line)> on_line;
  std::vector<std::string> lines;

  void Transmit(const uint8_t* data, size_t count) override {
    host::TestLine::Transmit(data, count);
    for (size_t i = 0; i < count; ++i) {
      if (data[i] != '\r') {
        partial_.push_back(static_cast<char>(data[i]));
        continue;
      }
      lines.push_back(partial_);
      partial_.clear();
      if (on_line) on_line(lines.back());
    }
  }
  // The dial commands sent, in order.
  std::vector<std::string> Dials() const {
    std::vector<std::string> out;
    for (const std::string& l : lines)
      if (l.rfind("ATDT", 0) == 0) out.push_back(l.substr(4));
    return out;
  }
  void Connect() {
    SetDcd(true);
    Push("\r\nCONNECT 9600\r\n");
  }

 private:
  std::string partial_;
};

class DialerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tolvan-dialer-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    pc::MachineConfig config;
    auto line = std::make_unique<ScriptedModem>();
    modem_ = line.get();
    config.com[0] = std::move(line);
    config.line_speedup = 1000;
    config.drives[2] = dir_;
    pc::ResetMachine(std::move(config), &screen_);
    ui::ToolkitStartup();
    setup_ = tolvan::DefaultSetup();
    tolvan::RecreateSetup(setup_);
    serial::ComInit(1024, 1024, 0, 0, 0);
    ASSERT_TRUE(serial::ComOpen(1, 2400, 'N', 8, 1));
  }

  void TearDown() override {
    serial::ComClose();
    pc::ResetMachine();
    std::filesystem::current_path(old_cwd_);
    std::filesystem::remove_all(dir_);
  }

  void WriteSetup() { tolvan::RecreateSetup(setup_); }

  // A directory of the given entries (replacing any file).
  static void WriteDirectory(const std::vector<DialEntry>& entries) {
    std::ofstream f(kDirectoryFileName, std::ios::binary | std::ios::trunc);
    for (const DialEntry& e : entries) f.write(reinterpret_cast<const char*>(&e), sizeof e);
  }
  static std::string FileBytes(const char* name = kDirectoryFileName) {
    std::ifstream f(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  // Entries "Entry k" dialing "k0k", k = 1..n.
  static std::vector<DialEntry> Numbered(int n) {
    std::vector<DialEntry> out;
    for (int k = 1; k <= n; ++k) {
      const std::string d = std::to_string(k);
      out.push_back(MakeEntry("Entry " + d, d + "0" + d));
    }
    return out;
  }

  void Key(uint8_t scan) { screen_.Key(scan, 0); }
  void Down(int times = 1) {
    for (int i = 0; i < times; ++i) Key(host::scan::kDown);
  }
  void Space() { screen_.Type(" "); }

  std::filesystem::path dir_, old_cwd_;
  host::HeadlessFrontEnd screen_;
  ScriptedModem* modem_ = nullptr;
  tolvan::SetupRecord setup_{};
};

}  // namespace dialer::testing
