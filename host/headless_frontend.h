// The front end for tests: keys and mouse events come from a script, the
// screen is read back as text and attributes. When the program waits for
// input and the script has nothing left, the next step runs; with no steps
// left the stall handler runs (default: fail the test with the screen dump).
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "platform/frontend.h"

namespace host {

class HeadlessFrontEnd : public pc::FrontEnd {
 public:
  HeadlessFrontEnd();

  // ---- Script ----
  void Key(uint8_t scan, uint8_t ch);        // one BIOS key
  void Type(const std::string& text);        // plain characters (scan codes looked up)
  void Enter();
  void Escape();
  void Tab();
  void ShiftTab();
  void Alt(char letter);                     // Alt-letter / Alt-digit
  void Function(int n);                      // F1..F10
  // Mouse: move with buttons held (pc::mouse::kLeft ...); Click = press + release.
  void Mouse(int column, int row, uint8_t buttons);
  void Click(int column, int row, uint8_t button = 1);
  void DoubleClick(int column, int row);
  // Arbitrary step run when the program next waits (inspect the screen,
  // push keys, change a line ...).
  void Then(std::function<void()> step);
  void OnStallDo(std::function<void()> handler);

  // ---- Screen ----
  std::string Row(int row) const;                   // 80 characters, CP437 bytes
  std::string Text(int x1, int x2, int row) const;  // columns x1..x2
  uint8_t Attr(int x, int y) const;
  uint8_t Char(int x, int y) const;
  std::string Dump() const;                         // whole screen as UTF-8, for failure messages
  bool Contains(const std::string& text) const;
  int presents() const { return presents_; }
  unsigned tone() const { return tone_; }
  std::string host_output() const { return host_output_; }
  int suspends() const { return suspends_; }

  // pc::FrontEnd
  void PollInput() override;
  void Present() override { ++presents_; }
  void Suspend() override { ++suspends_; }
  void Resume() override {}
  void Tone(unsigned hz) override { tone_ = hz; }
  void HostOutput(std::string_view utf8) override { host_output_ += utf8; }
  bool OnStall() override;

 private:
  struct Step {
    std::function<void()> run;
    bool is_input = true;
  };
  std::deque<Step> steps_;
  std::function<void()> stall_;
  int presents_ = 0, suspends_ = 0;
  unsigned tone_ = 0;
  std::string host_output_;
};

}  // namespace host
