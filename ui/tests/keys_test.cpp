// Key codes, mouse clicks as keys, the idle and key-pressed hooks, timed
// waits and the mouse calls.
#include "ui/keys.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/mouse.h"
#include "ui/mouse.h"
#include "ui/tests/toolkit_fixture.h"

namespace ui {
namespace {

using KeysTest = testing::ToolkitTest;

TEST_F(KeysTest, KeysArriveAsAsciiOrExtendedCodes) {
  screen.Type("a");
  screen.Enter();
  screen.Function(1);
  screen.Alt('O');
  screen.ShiftTab();
  Key(host::scan::kEnd);
  screen.Key(host::scan::kDel, 0xE0);  // a grey key
  const std::vector<int> expected = {'a', 13, 315, 280, 271, 335, 339};
  for (int code : expected) EXPECT_EQ(KeyGetInput(), code);
  EXPECT_EQ(key::Alt('t'), 276);
  EXPECT_EQ(key::Alt('U'), 278);
  EXPECT_EQ(key::Alt('1'), 256 + 0x78);
  EXPECT_EQ(key::AltLetter(289), 'F');
}

TEST_F(KeysTest, ClicksAreCodesWithTheirCellAndAHeldButtonCountsOnce) {
  screen.Click(10, 5);
  screen.Click(40, 12, pc::mouse::kRight);
  screen.DoubleClick(7, 7);
  screen.Mouse(3, 3, pc::mouse::kLeft);   // pressed and held ...
  screen.Mouse(4, 3, pc::mouse::kLeft);   // ... while moving
  screen.Mouse(4, 3, 0);
  screen.Type("x");
  EXPECT_EQ(KeyGetInput(), key::kMouseLeft);
  EXPECT_EQ(KeyLastX(), 10);
  EXPECT_EQ(KeyLastY(), 5);
  EXPECT_EQ(KeyGetInput(), key::kMouseRight);
  EXPECT_EQ(KeyLastX(), 40);
  EXPECT_EQ(KeyGetInput(), key::kMouseLeft);   // first half of the double click
  EXPECT_EQ(KeyGetInput(), key::kMouseDouble);
  EXPECT_EQ(KeyGetInput(), key::kMouseLeft);   // the held button, once
  EXPECT_EQ(KeyLastX(), 3);
  EXPECT_EQ(KeyGetInput(), 'x');
}

TEST_F(KeysTest, IdleHookRunsWhileWaitingAndPressedHookSeesEveryKeyOnce) {
  int idle_runs = 0;
  KeySetIdleHook([&] { ++idle_runs; });
  std::vector<int> seen;
  KeySetPressedHook([&](int code) {
    seen.push_back(code);
    if (code == 'c') {
      EXPECT_EQ(KeyGetInput(), 'd');  // a nested read skips the hook
    }
  });
  screen.Then([] {});
  screen.Type("cde");
  EXPECT_EQ(KeyGetInput(), 'c');
  EXPECT_EQ(KeyGetInput(), 'e');
  EXPECT_EQ(seen, (std::vector<int>{'c', 'e'}));
  EXPECT_GT(idle_runs, 0);
  EXPECT_EQ(KeyLastKey(), 'e');

  KeyClearPressedHook();
  KeyStuff(key::kEnd);
  KeyStuff('z');
  screen.Type("q");
  EXPECT_EQ(KeyGetInput(), key::kEnd);
  EXPECT_EQ(KeyGetInput(), 'z');
  EXPECT_EQ(KeyGetInput(), 'q');
}

TEST_F(KeysTest, WaitInputGivesZeroWhenTheTimeRunsOut) {
  screen.OnStallDo([] {});
  EXPECT_EQ(KeyWaitInput(30), 0);
  screen.Type("k");
  EXPECT_EQ(KeyWaitInput(1000), 'k');
  EXPECT_FALSE(KeyPressed());
}

TEST_F(KeysTest, MouseStatusPositionAndConfinement) {
  bool l, m, r;
  int x, y;
  screen.Mouse(12, 25, pc::mouse::kLeft | pc::mouse::kRight);
  EXPECT_EQ(KeyGetInput(), key::kMouseLeft);
  MouseGetStatus(l, m, r, x, y);
  EXPECT_TRUE(l);
  EXPECT_FALSE(m);
  EXPECT_TRUE(r);
  EXPECT_EQ(x, 12);
  EXPECT_EQ(y, 25);
  MouseConfine(40, 15, 40, 15);
  MouseSetPosition(1, 1);
  MouseGetStatus(l, m, r, x, y);
  EXPECT_EQ(x, 40);
  EXPECT_EQ(y, 15);
  screen.Type("!");
  EXPECT_EQ(KeyGetInput(), '!');  // a right press that came with the left is not another click
}

}  // namespace
}  // namespace ui
