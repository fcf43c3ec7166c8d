// A booted PC for the installer's tests: drive C: is a fresh temporary
// folder (the current directory, C:\), drive A: the ZIP fixtures when
// present; the extractor's lines are collected.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host/headless_frontend.h"
#include "installer/messages.h"
#include "installer/tests/zip_test_support.h"
#include "platform/dos.h"
#include "platform/machine.h"

namespace installer::testing {

class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_cwd_ = std::filesystem::current_path();
    disk_ = std::filesystem::temp_directory_path() /
            ("tolvan-installer-" + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(disk_);
    std::filesystem::create_directories(disk_ / "c");
    pc::MachineConfig config;
    config.drives['C' - 'A'] = disk_ / "c";
    if (std::filesystem::is_directory(ZipFixtures())) config.drives[0] = ZipFixtures();
    Configure(config);
    pc::ResetMachine(std::move(config), &screen_);
    ASSERT_EQ(pc::dos::SetCurrentDrive(2) >= 3, true);
    ASSERT_EQ(pc::dos::ChDir("C:\\"), 0);
    SetMessageSink([this](std::string_view text) { text_ += text; });
  }
  void TearDown() override {
    SetMessageSink({});
    std::filesystem::current_path(host_cwd_);
    if (!HasFailure()) std::filesystem::remove_all(disk_);
  }
  // Changes to the machine before it boots.
  virtual void Configure(pc::MachineConfig&) {}

  std::filesystem::path C() const { return disk_ / "c"; }
  // A file as DOS reads it back.
  Bytes ReadDos(const std::string& name) {
    Bytes out;
    pc::dos::Handle h;
    if (pc::dos::Open(name, pc::dos::kRead, h) != 0) return out;
    uint8_t buffer[4096];
    uint16_t got = 0;
    while (pc::dos::Read(h, buffer, sizeof buffer, got) == 0 && got > 0) {
      out.insert(out.end(), buffer, buffer + got);
    }
    pc::dos::Close(h);
    return out;
  }
  bool ExistsDos(const std::string& name) {
    pc::dos::Handle h;
    if (pc::dos::Open(name, pc::dos::kRead, h) != 0) return false;
    pc::dos::Close(h);
    return true;
  }
  // Writes an archive into C:\ under the given name.
  void PutArchive(const std::string& name, const Bytes& zip) { WriteWholeFile(C() / name, zip); }

  host::HeadlessFrontEnd screen_;
  std::filesystem::path host_cwd_, disk_;
  std::string text_;
};

}  // namespace installer::testing
