// Printer status, commands with file names, and the system information
// values, on a machine built for each case.
#include "ui/system.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "host/headless_frontend.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "ui/toolkit.h"

namespace ui {
namespace {

namespace fs = std::filesystem;

// SetUp prepares only the directories. Each test fills in its own configuration and calls Boot,
// since the drives and printers have to be known when the machine is reset.
class SystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time apart. Removing the directory
    // first clears what an earlier run with the same id may have left.
    dir_ = fs::temp_directory_path() / ("ui-system-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "c");
    fs::create_directories(dir_ / "a");
  }
  // The machine is reset before the directory goes, because its drives and printer files lie in
  // there, and while the front end it points to still exists.
  void TearDown() override {
    pc::ResetMachine();
    fs::remove_all(dir_);
  }
  // The reset must come first: it also discards the toolkit's state, and ToolkitStartup reads the
  // system information from the machine just configured.
  void Boot(pc::MachineConfig config) {
    pc::ResetMachine(std::move(config), &screen);
    ToolkitStartup();
  }

  fs::path dir_;
  host::HeadlessFrontEnd screen;
};

TEST_F(SystemTest, PrinterReadyOnlyForAConnectedPrinter) {
  pc::MachineConfig config;
  // The configuration counts ports from 0 and PrinterReady from 1, so lpt[1] is the port that
  // answers to 2. Number 4 lies past the last port and is simply not ready.
  config.lpt[1] = {pc::PrinterConfig::Kind::kFile, (dir_ / "lpt2.txt").string()};
  Boot(std::move(config));
  EXPECT_FALSE(PrinterReady(1));
  EXPECT_TRUE(PrinterReady(2));
  EXPECT_FALSE(PrinterReady(3));
  EXPECT_FALSE(PrinterReady(4));
}

TEST_F(SystemTest, InformationFollowsTheMachine) {
  pc::MachineConfig config;
  // Drive index 0 is A: and index 2 is C:, so just one floppy drive is expected below.
  config.drives[0] = dir_ / "a";
  config.drives[2] = dir_ / "c";
  config.lpt[0] = {pc::PrinterConfig::Kind::kFile, (dir_ / "lpt1.txt").string()};
  Boot(std::move(config));
  const SystemInfo& info = StartupSystemInfo();
  EXPECT_EQ(info.display_type, 8);
  EXPECT_EQ(info.machine_model, -4);
  EXPECT_EQ(info.floppy_drives, 1);
  EXPECT_EQ(info.parallel_ports, 1);
  EXPECT_TRUE(info.math_coprocessor);
  EXPECT_EQ(info.base_memory_kb, 640);
  EXPECT_FALSE(info.expanded_memory);
  EXPECT_EQ(info.dos_version, "5.0");
  EXPECT_EQ(info.rom_date.size(), 8u);
}

TEST_F(SystemTest, CommandGetsFileNamesAsSingleWords) {
  pc::MachineConfig config;
  config.drives[2] = dir_ / "c";
  Boot(std::move(config));
  std::ofstream(dir_ / "c" / "A;B.TXT") << "data";
  pc::dos::SetCurrentDrive(2);
  // A name with a command separator in it stays one argument of cp.
  EXPECT_EQ(RunCommand("cp", {"C:\\A;B.TXT", "C:\\COPY.TXT"}), 0);
  // Looks at the host directory itself, so the copy is proved without relying on the DOS path
  // handling that FileExists uses.
  EXPECT_TRUE(fs::exists(dir_ / "c" / "COPY.TXT"));
  EXPECT_TRUE(FileExists("C:\\COPY.TXT"));
  EXPECT_TRUE(FileExists("C:\\A;B.TXT"));
  EXPECT_FALSE(FileExists("C:\\"));       // a root is not found
  fs::create_directories(dir_ / "c" / "TOLVAN");
  EXPECT_TRUE(FileExists("C:\\TOLVAN"));  // directories count
  EXPECT_FALSE(FileExists("C:\\NONE"));
}

}  // namespace
}  // namespace ui
