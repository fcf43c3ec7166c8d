// Helpers shared by the platform tests: a machine with chosen COM lines and a
// front end that records what the machine asked of it.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "host/test_line.h"
#include "platform/cpu.h"
#include "platform/frontend.h"
#include "platform/machine.h"

namespace pctest {

// A front end without a terminal: counts presents and tones; OnStall runs
// the handler the test set (or returns false).
class RecordingFrontEnd : public pc::FrontEnd {
 public:
  void PollInput() override { ++polls; }
  void Present() override { ++presents; }
  void Suspend() override {}
  void Resume() override {}
  void Tone(unsigned hz) override { tones.push_back(hz); }
  void HostOutput(std::string_view) override {}
  bool OnStall() override {
    ++stalls;
    return on_stall ? on_stall() : false;
  }
  int polls = 0, presents = 0, stalls = 0;
  std::vector<unsigned> tones;
  std::function<bool()> on_stall;
};

// Boots a machine with test lines on the given COM ports (1-based).
struct Lines {
  host::TestLine* com[5] = {};
};
inline Lines BootWithLines(std::initializer_list<int> ports, unsigned speedup = 1,
                           pc::FrontEnd* front_end = nullptr) {
  pc::MachineConfig config;
  Lines lines;
  for (int p : ports) {
    auto line = std::make_unique<host::TestLine>();
    lines.com[p] = line.get();
    config.com[p - 1] = std::move(line);
  }
  config.line_speedup = speedup;
  pc::ResetMachine(std::move(config), front_end);
  return lines;
}

}  // namespace pctest
