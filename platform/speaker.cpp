// The PC speaker: timer 2 of the 8254 (ports 0x42/0x43) and the gate and data
// bits of port 0x61. Every change of the resulting tone is passed to the
// front end.
#include "platform/speaker.h"

#include "platform/clock.h"
#include "platform/devices.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "platform/speaker_control.h"
#include "platform/window.h"

namespace pc::speaker {
namespace {

constexpr uint32_t kPitHz = 1193182;

struct SpeakerState {
  uint16_t divisor = 0;
  uint8_t latch_low = 0;
  bool expect_high = false;  // lobyte/hibyte access: next write is the high byte
  uint8_t access = 3;        // 1 low only, 2 high only, 3 low then high
  uint8_t port61 = 0;
  unsigned tone = 0;         // what the front end was last told
};
SpeakerState g;

unsigned ComputeTone() {
  if ((g.port61 & 3) != 3) return 0;
  uint32_t div = g.divisor == 0 ? 65536 : g.divisor;
  return kPitHz / div;
}

void Update() {
  unsigned tone = ComputeTone();
  if (tone == g.tone) return;
  g.tone = tone;
  if (FrontEnd* fe = CurrentFrontEnd()) fe->Tone(tone);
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
      case 0x43:
        if ((value >> 6) == 2) {  // channel 2
          g.access = (value >> 4) & 3;
          g.expect_high = g.access == 2;
        }
        break;
      case 0x42:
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
        break;
      case 0x61:
        g.port61 = value;
        break;
      default:
        break;
    }
    control::g_beep_end_ns = detail::kNever;  // the program drives the speaker now
    Update();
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

unsigned CurrentTone() { return ComputeTone(); }

namespace control {

void Reset() {
  g = SpeakerState{};
  g_beep_end_ns = detail::kNever;
  // The front end is told of silence on the next change only; at reset it
  // is silent by construction.
}

void Install() {
  MapPorts(0x40, 4, &g_pit);
  MapPorts(0x61, 1, &g_port61);
}

void Beep(unsigned hz, unsigned ms) {
  Program(hz);
  control::g_beep_end_ns = clock::NowNs() + static_cast<uint64_t>(ms) * 1000000;
  detail::ScheduleAt(control::g_beep_end_ns);
}

void Advance(uint64_t now_ns) {
  if (now_ns < control::g_beep_end_ns) return;
  control::g_beep_end_ns = detail::kNever;
  g.port61 &= 0xFC;
  Update();
}


}  // namespace control
}  // namespace pc::speaker
