// The 8259 master interrupt controller: level-sensitive request lines, mask,
// in-service bits, EOI and OCW3 register reads, at ports 0x20/0x21.
#include "platform/pic.h"

#include "platform/pic_control.h"
#include "platform/ports.h"
#include "platform/window.h"

namespace pc::pic {
namespace {

control::PicState& g = control::g_pic;

class PicPorts : public PortDevice {
 public:
  uint8_t In(uint16_t offset) override {
    if (offset == 1) return g.imr;
    return g.read_isr ? g.isr : g.irr;
  }
  void Out(uint16_t offset, uint8_t value) override {
    if (offset == 0 && value == kEoi) {  // what every handler ends with
      detail::PicEoi();
      return;
    }
    if (offset == 0) {
      Command(value);
    } else if (g.init_step != 0) {
      InitWord(value);
    } else {
      g.imr = value;
    }
    detail::IrqStateChanged();
  }

 private:
  static void Command(uint8_t value) {
    if (value & 0x10) {  // ICW1: start of initialisation
      g.isr = 0;
      g.imr = 0;
      g.read_isr = false;
      g.need_icw4 = value & 0x01;
      g.single = value & 0x02;
      g.init_step = 2;
      return;
    }
    if ((value & 0x18) == 0x08) {  // OCW3
      if (value & 0x02) g.read_isr = value & 0x01;
      return;
    }
    // OCW2
    switch (value & 0xE0) {
      case 0x20:  // non-specific EOI: highest priority in service
      case 0xA0:  // rotate on non-specific EOI (rotation not modelled)
        if (g.isr) g.isr &= static_cast<uint8_t>(g.isr - 1);
        break;
      case 0x60:  // specific EOI
      case 0xE0:
        g.isr &= static_cast<uint8_t>(~(1u << (value & 7)));
        break;
      default:
        break;
    }
  }
  static void InitWord(uint8_t value) {
    switch (g.init_step) {
      case 2:
        g.vector_base = value & 0xF8;
        g.init_step = g.single ? (g.need_icw4 ? 4 : 0) : 3;
        break;
      case 3:
        g.init_step = g.need_icw4 ? 4 : 0;
        break;
      default:
        g.init_step = 0;
        break;
    }
  }
};
PicPorts g_ports;

}  // namespace

void SetLine(int irq, bool level) { detail::SetIrqLine(irq, level); }

uint8_t Mask() { return g.imr; }
uint8_t Requests() { return g.irr; }
uint8_t InService() { return g.isr; }

namespace control {

void Reset() {
  g = PicState{};
  detail::IrqStateChanged();
}

void Install() {
  detail::g_inline_pic = &g_ports;
  MapPorts(kCommandPort, 2, &g_ports);
}

}  // namespace control
}  // namespace pc::pic
