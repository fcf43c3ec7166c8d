// The PC speaker: timer 2 of the 8254 (ports 0x42/0x43) and the gate and data
// bits of port 0x61. Every change of the resulting tone goes to the machine's
// speaker sink, stamped with the machine time it belongs to (a change made by
// the timer tick's handler carries the tick's due time), or, on a machine
// built without a sink, to the front end's Tone.
#include "platform/speaker.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/cpu_control.h"
#include "platform/devices.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "platform/speaker_control.h"
#include "platform/window.h"

namespace pc::speaker {
namespace {

constexpr uint32_t kPitHz = 1193182;

struct SpeakerState {
  uint16_t divisor = 0;      // 0 counts 65536
  uint8_t latch_low = 0;
  bool expect_high = false;  // lobyte/hibyte access: next write is the high byte
  uint8_t access = 3;        // 1 low only, 2 high only, 3 low then high
  uint8_t mode = 3;          // counting mode of timer 2
  uint8_t port61 = 0;
  uint32_t sounding = 0;     // divisor the sink or front end was last told of, 0 = still
  uint64_t last_stamp = 0;
  uint64_t beep_end_ns = detail::kNever;
  std::unique_ptr<SpeakerSink> sink;
};
SpeakerState g;

// Divisor of the square wave on the speaker, 0 when the cone is still: both
// gate and data bits set and timer 2 in a periodic mode (2 or 3; 6 and 7 are
// their aliases). Mode 2's narrow pulses are taken as a square of the same
// pitch; the one-shot modes make no tone.
uint32_t SoundingDivisor() {
  if ((g.port61 & 3) != 3) return 0;
  if ((g.mode & 2) == 0) return 0;
  return g.divisor == 0 ? 65536u : g.divisor;
}

void Update(uint64_t at_ns) {
  const uint32_t divisor = SoundingDivisor();
  if (divisor == g.sounding) return;
  g.sounding = divisor;
  if (g.sink) {
    g.last_stamp = std::max(g.last_stamp, at_ns);
    g.sink->Play(divisor == 0 ? 0.0 : static_cast<double>(kPitHz) / divisor, g.last_stamp);
  } else if (FrontEnd* fe = CurrentFrontEnd()) {
    fe->Tone(divisor == 0 ? 0 : kPitHz / divisor);
  }
}

void WriteControl(uint8_t value) {
  if ((value >> 6) != 2) return;  // another timer
  const uint8_t access = (value >> 4) & 3;
  if (access == 0) return;        // counter latch: nothing is programmed
  g.access = access;
  g.expect_high = access == 2;
  g.mode = (value >> 1) & 7;
}

void WriteCounter(uint8_t value) {
  if (g.access == 1) {
    g.divisor = value;
  } else if (g.access == 2) {
    g.divisor = static_cast<uint16_t>(value << 8);
  } else if (!g.expect_high) {
    g.latch_low = value;
    g.expect_high = true;
  } else {
    g.divisor = static_cast<uint16_t>(g.latch_low | (value << 8));
    g.expect_high = false;
  }
}

class SpeakerPorts : public PortDevice {
 public:
  explicit SpeakerPorts(uint16_t base) : base_(base) {}
  uint8_t In(uint16_t offset) override {
    uint16_t port = static_cast<uint16_t>(base_ + offset);
    if (port == 0x61) return g.port61;
    return 0xFF;  // timer counters are not read back
  }
  void Out(uint16_t offset, uint8_t value) override {
    uint16_t port = static_cast<uint16_t>(base_ + offset);
    switch (port) {
      case 0x43: WriteControl(value); break;
      case 0x42: WriteCounter(value); break;
      case 0x61: g.port61 = value; break;
      default: break;
    }
    g.beep_end_ns = detail::kNever;  // the program drives the speaker now
    Update(cpu_control::MachineTimeNs());
  }

 private:
  uint16_t base_;
};
SpeakerPorts g_pit(0x40);
SpeakerPorts g_port61(0x61);

void Program(unsigned hz) {
  uint32_t div = hz == 0 ? 65536 : kPitHz / hz;
  if (div == 0) div = 1;
  if (div > 65535) div = 0;  // 0 counts 65536
  outb(0x43, 0xB6);
  outb(0x42, static_cast<uint8_t>(div));
  outb(0x42, static_cast<uint8_t>(div >> 8));
  outb(0x61, static_cast<uint8_t>(inb(0x61) | 3));
}

}  // namespace

void Sound(unsigned hz) {
  if (hz == 0) {
    NoSound();
    return;
  }
  Program(hz);
}

void NoSound() { outb(0x61, static_cast<uint8_t>(inb(0x61) & 0xFC)); }

unsigned CurrentTone() {
  const uint32_t divisor = SoundingDivisor();
  return divisor == 0 ? 0 : kPitHz / divisor;
}

namespace control {

void Reset(std::unique_ptr<SpeakerSink> sink) {
  Finish();
  g = SpeakerState{};
  g.sink = std::move(sink);
  // The sink is told of silence on the next change only; at reset it is
  // silent by construction.
}

void Install() {
  MapPorts(0x40, 4, &g_pit);
  MapPorts(0x61, 1, &g_port61);
}

void Finish() {
  if (!g.sink) return;
  std::unique_ptr<SpeakerSink> sink = std::move(g.sink);
  sink->Finish(std::max(g.last_stamp, clock::NowNs()));
}

void Beep(unsigned hz, unsigned ms) {
  Program(hz);
  g.beep_end_ns = clock::NowNs() + static_cast<uint64_t>(ms) * 1000000;
  detail::ScheduleAt(g.beep_end_ns);
}

void Advance(uint64_t now_ns) {
  if (now_ns < g.beep_end_ns) return;
  const uint64_t end = g.beep_end_ns;
  g.beep_end_ns = detail::kNever;
  g.port61 &= 0xFC;
  Update(end);  // the beep is as long as asked, however late this window came
}

uint64_t NextEventNs() { return g.beep_end_ns; }

}  // namespace control
}  // namespace pc::speaker
