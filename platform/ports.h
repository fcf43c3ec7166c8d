// The I/O port bus. inb/outb reach the device mapped at an address (ISA
// decodes ten bits, so 0x000..0x3FF); an unmapped read gives 0xFF, as an empty
// bus does. Every port access is also an interrupt window (see cpu.h).
#pragma once
#include <cstdint>
#include <functional>

namespace pc {

class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual uint8_t In(uint16_t offset) = 0;
  virtual void Out(uint16_t offset, uint8_t value) = 0;
};

uint8_t inb(uint16_t port);
void outb(uint16_t port, uint8_t value);

// Devices map a range of ports; offset = port - base.
void MapPorts(uint16_t base, uint16_t count, PortDevice* device);
void UnmapPorts(uint16_t base, uint16_t count);

// Register traffic for tests: called after every inb (with the value read)
// and every outb. Empty function = no tracing (the default).
using PortTrace = std::function<void(bool is_write, uint16_t port, uint8_t value)>;
void SetPortTrace(PortTrace trace);

}  // namespace pc
