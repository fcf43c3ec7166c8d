// A booted machine for the setup dialogs' tests: COM1 on a scripted test
// line, drive C: in a fresh temporary folder that is also the current
// directory, the headless front end and a started toolkit; and helpers for
// "setup.sls" and other files of that folder.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "config/setup_file.h"
#include "host/headless_frontend.h"
#include "host/scan_codes.h"
#include "host/test_line.h"
#include "platform/cpu.h"
#include "platform/machine.h"
#include "serial/com_driver.h"
#include "ui/toolkit.h"

namespace tolvan {

inline std::string RecordBytes(const SetupRecord& r) {
  return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

class ConfigFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tolvan-config-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::error_code ec;
    old_cwd_ = std::filesystem::current_path(ec);
    if (ec) old_cwd_ = std::filesystem::temp_directory_path();
    std::filesystem::current_path(dir_);
    Boot({});
  }

  void TearDown() override {
    serial::ComClose();
    pc::ResetMachine();
    std::filesystem::current_path(old_cwd_);
    std::filesystem::remove_all(dir_);
  }

  // Boots again, COM1 on a fresh test line; programs maps DOS program names
  // to host programs; a program_dir is also drive A: and the folder of the
  // shipped files, as in the build tree.
  void Boot(std::vector<std::pair<std::string, std::filesystem::path>> programs,
            const std::filesystem::path& program_dir = {}) {
    pc::MachineConfig config;
    auto line = std::make_unique<host::TestLine>();
    line_ = line.get();
    line_->SetCts(true);  // a modem that is switched on
    line_->SetDsr(true);
    config.com[0] = std::move(line);
    config.line_speedup = 1000;
    config.drives[2] = dir_;
    config.programs = std::move(programs);
    config.program_dir = program_dir;
    if (!program_dir.empty()) {
      config.drives[0] = program_dir;
      config.shipped_dirs = {program_dir};
    }
    pc::ResetMachine(std::move(config), &screen_);
    ui::ToolkitStartup();
  }

  std::string ReadFile(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void WriteFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }

  static std::string Bytes(const SetupRecord& r) { return RecordBytes(r); }
  void WriteSetup(const SetupRecord& r) const { WriteFile(kSetupFileName, Bytes(r)); }
  SetupRecord ReadSetup() const {
    SetupRecord r{};
    const std::string bytes = ReadFile(kSetupFileName);
    EXPECT_EQ(bytes.size(), sizeof r);
    std::memcpy(&r, bytes.data(), std::min(bytes.size(), sizeof r));
    return r;
  }

  // The defaults with the reserved fields and the unused tails of a few
  // strings holding values no dialog writes, so that a dialog that rewrites
  // what it should keep shows up.
  static SetupRecord MarkedSetup() {
    SetupRecord r = DefaultSetup();
    r.Reserved8 = 0x55;
    r.Reserved9 = 0xAA;
    r.Reserved10 = 7;
    r.Reserved14 = 9;
    r.ReservedString16 = "kept sixteen";
    r.ReservedString37 = "kept thirty-seven";
    r.InitString.text[39] = 'x';  // past the length of "ATZ"
    r.DownloadDir.text[79] = 'y';
    r.Macros[9].text[70] = 'z';
    r.ArchiverFlags[9].text[19] = 'w';
    // Values wider than their fields on the pages.
    r.CaptureFileBuffer = 12345;
    r.Macros[0] = "ATDT555-0100,,,1234,,,5678,,,9012,,,3456,,,7890,,,ABCDEFGHIJKLMNOPQRS^M";
    return r;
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
