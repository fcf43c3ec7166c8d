// A booted machine without serial lines for sessions on a MemoryLink with
// DOS files: drive C: is a fresh folder that is also the current
// directory, video memory is there to draw the status window into.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/machine.h"
#include "transfer/tests/zmodem_script.h"
#include "transfer/zmodem_dos_files.h"
#include "transfer/zmodem_window.h"
#include "ui/screen.h"
#include "ui/toolkit.h"

namespace tolvan::zmodem {

namespace fs = std::filesystem;

class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tolvan-zscript-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    old_cwd_ = fs::current_path();
    fs::current_path(dir_);
    pc::MachineConfig config;
    config.drives[2] = dir_;
    pc::ResetMachine(std::move(config));
    ui::ToolkitStartup();
    Fresh();
  }
  // A new line and session (for each case of a table).
  void Fresh() {
    z_ = std::make_unique<Line>();
    z_->s.speed = 19200;
  }
  // The session's status window at that speed, drawn when shown.
  void UseWindow(WindowKind kind, uint32_t speed, bool shown) {
    z_->s.speed = speed;
    z_->window = StatusWindow(kind, speed, shown);
    z_->window.Draw();
  }
  void TearDown() override {
    pc::ResetMachine();
    fs::current_path(old_cwd_);
    fs::remove_all(dir_);
  }

  static void Write(const fs::path& p, const std::string& data) { std::ofstream(p, std::ios::binary) << data; }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The screen row as text (whole-screen coordinates).
  static std::string Row(int y) {
    ui::ScreenArea w = ui::ScreenWindow();
    ui::ScreenResetWindow();
    std::string text = ui::ScreenReadText(1, 80, y);
    ui::ScreenSetWindow(w.x1, w.y1, w.x2, w.y2);
    return text;
  }

  struct Line {
    MemoryLink link;
    StatusWindow window{WindowKind::kDownload, 19200, false};
    DosFiles files;
    ZSession s{link, window};
  };
  fs::path dir_, old_cwd_;
  std::unique_ptr<Line> z_;
};

}  // namespace tolvan::zmodem
