// A freshly booted PC whose drive C: is a temporary folder of its own, for
// the viewer's tests.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/machine.h"
#include "viewer/viewer_heap.h"

namespace qs::testing {

class TestMachine {
 public:
  explicit TestMachine(pc::FrontEnd* front_end = nullptr) {
    char pattern[] = "/tmp/qs-test.XXXXXX";
    folder_ = mkdtemp(pattern);
    pc::MachineConfig config;
    config.drives['C' - 'A'] = folder_;
    pc::ResetMachine(std::move(config), front_end);
  }
  ~TestMachine() {
    pc::ResetMachine();  // the heap back to its default for tests without a machine
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  TestMachine(const TestMachine&) = delete;
  TestMachine& operator=(const TestMachine&) = delete;

  // Writes a file into C:\ and returns its DOS path.
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(folder_ / name, std::ios::binary) << bytes;
    return "C:\\" + name;
  }
  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

}  // namespace qs::testing
