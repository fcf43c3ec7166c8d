// The front end for tests: keys and mouse events come from a script, the
// screen is read back as text and attributes.
//
//   host::HeadlessFrontEnd screen;
//   pc::ResetMachine({}, &screen);
//   screen.Type("abc");
//   screen.Then([&] { EXPECT_TRUE(screen.Contains("abc")); });
//   screen.Escape();
//   RunCodeUnderTest();
//
// The script is a queue of steps. Input steps (keys, mouse) run one per
// input poll of the machine, a key only once the BIOS keyboard buffer is
// empty, so keys arrive one at a time as a person would type them and never
// overflow the buffer. Then() steps run only when the program has nothing
// left to do and waits (OnStall); so a Then step is also a barrier: the
// input after it waits until the program has done all it could with the
// input before it (Then([] {}) between two mouse steps makes sure the
// program saw the first). With no steps left the stall handler runs;
// the default throws ScriptExhausted, whose message holds the screen, so a
// test never hangs and shows what the program was waiting on.
//
// Screen coordinates are 1-based (column 1..80, row 1..25). Text arguments
// are code page 437 bytes; text that is valid UTF-8 with non-ASCII
// characters ("│ EXIT │" written in a test's source) is converted first.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/frontend.h"

namespace host {

class ScriptExhausted : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class HeadlessFrontEnd : public pc::FrontEnd {
 public:
  HeadlessFrontEnd();

  // ---- Script ----
  void Key(uint8_t scan, uint8_t ch);        // one BIOS key; Key(host::scan::kPgDn, 0)
  void Type(const std::string& text);        // plain characters (scan codes looked up)
  void Enter();
  void Escape();
  void Tab();
  void ShiftTab();
  void Backspace();
  void Alt(char key);                        // Alt-letter, Alt-digit, Alt-minus, Alt-=
  void Ctrl(char letter);                    // Ctrl-letter
  void Function(int n);                      // F1..F12
  // Bytes as a terminal would send them (escape sequences, mouse reports),
  // decoded as the ncurses front end decodes them.
  void Terminal(std::string_view bytes);
  // Mouse: pointer over (column, row) with buttons held (pc::mouse::kLeft
  // ...). Click = press + release; each is a step of its own.
  void Mouse(int column, int row, uint8_t buttons);
  void Click(int column, int row, uint8_t button = 1);
  void DoubleClick(int column, int row);
  // Arbitrary step run when the program next waits with nothing to do
  // (inspect the screen, push keys, change a line ...).
  void Then(std::function<void()> step);
  // Replaces the default stall handler. The program goes on waiting (for
  // its next timer tick, a line byte ...) unless the handler adds steps.
  void OnStallDo(std::function<void()> handler);
  bool ScriptDone() const { return steps_.empty(); }

  // ---- Screen ----
  std::string Row(int row) const;                   // 80 characters, CP437 bytes
  std::string RowUtf8(int row) const;
  std::string Text(int x1, int x2, int row) const;  // columns x1..x2
  uint8_t Attr(int x, int y) const;
  uint8_t Char(int x, int y) const;
  // Row (1..25) and column of the first occurrence, 0 when absent.
  int FindRow(const std::string& text) const;
  int FindColumn(const std::string& text, int row) const;
  bool Contains(const std::string& text) const { return FindRow(text) != 0; }
  std::string Dump() const;                         // whole screen as UTF-8, for failure messages
  int CursorColumn() const;                         // hardware cursor, 1-based
  int CursorRow() const;
  bool CursorHidden() const;

  // ---- What the program did ----
  const std::vector<unsigned>& tones() const { return tones_; }  // every change, 0 = off
  std::string host_output() const { return host_output_; }
  int suspends() const { return suspends_; }
  int resumes() const { return resumes_; }
  int stalls() const { return stalls_; }

  // pc::FrontEnd
  void PollInput() override;
  void Present() override {}
  void Suspend() override { ++suspends_; }
  void Resume() override { ++resumes_; }
  void Tone(unsigned hz) override;
  void HostOutput(std::string_view utf8) override { host_output_ += utf8; }
  bool OnStall() override;

 private:
  enum class StepKind { kKey, kMouse, kThen };
  struct Step {
    std::function<void()> run;
    StepKind kind = StepKind::kKey;
  };
  void RunFront();

  std::deque<Step> steps_;
  std::function<void()> stall_;
  int suspends_ = 0, resumes_ = 0, stalls_ = 0, steps_run_ = 0;
  std::vector<unsigned> tones_;
  std::string host_output_;
};

}  // namespace host
