// A booted emulated PC with the headless front end and a started toolkit,
// for the toolkit's tests.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "host/headless_frontend.h"
#include "host/scan_codes.h"
#include "platform/machine.h"
#include "ui/toolkit.h"

namespace ui::testing {

class ToolkitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::ResetMachine({}, &screen);
    ToolkitStartup();
  }
  void TearDown() override { pc::ResetMachine(); }

  // The row's text from column x1 to x2 with trailing blanks kept.
  std::string Text(int x1, int x2, int row) const { return screen.Text(x1, x2, row); }
  void Key(uint8_t scan) { screen.Key(scan, 0); }

  host::HeadlessFrontEnd screen;
};

}  // namespace ui::testing
