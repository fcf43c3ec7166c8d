// Test support for the DOS and runtime tests: a temporary folder tree with
// drives, the machine booted on it, and small host file helpers.
#pragma once
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/runtime.h"

namespace dostest {

namespace fs = std::filesystem;

inline void WriteHostFile(const fs::path& p, const std::string& content) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
}

inline std::string ReadHostFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Boots the machine as Boot would (the DOS and runtime state are rebuilt
// by their reset hooks).
inline void BootMachine(pc::MachineConfig config, pc::FrontEnd* front_end = nullptr) {
  pc::ResetMachine(std::move(config), front_end);
}

// A temporary folder holding drive C: (c/) and D: (d/), with the host's
// current folder in c/ at start. Restores the current folder afterwards.
class DriveFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tolvan-dos-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = fs::canonical(pattern);
    fs::create_directories(C());
    fs::create_directories(D());
    old_cwd_ = fs::current_path();
    fs::current_path(C());
  }
  void TearDown() override {
    pc::dos::StopDos();
    fs::current_path(old_cwd_);
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  fs::path C() const { return root_ / "c"; }
  fs::path D() const { return root_ / "d"; }
  pc::MachineConfig Config() const {
    pc::MachineConfig config;
    config.drives[2] = C();
    config.drives[3] = D();
    return config;
  }
  void Boot() { BootMachine(Config()); }

  fs::path root_, old_cwd_;
};

}  // namespace dostest
