// The PC's conventional memory: one flat megabyte addressed as segment:offset.
// The BIOS data area (segment 0x40), the text video buffers (B800, B000) and
// the ROM identification bytes (F000:FFF5 date, F000:FFFE model) live here,
// so programs reach them exactly as they would on the PC. Reading or writing
// memory is not an interrupt window.
#pragma once
#include <cstdint>
#include <cstring>

namespace pc {

inline constexpr uint32_t kMemoryBytes = 0x110000;  // 1 MB plus the wrap-around area

uint8_t* MemoryBase();

inline constexpr uint32_t Linear(uint16_t seg, uint16_t off) {
  return (static_cast<uint32_t>(seg) << 4) + off;
}
inline uint8_t* FarPtr(uint16_t seg, uint16_t off) { return MemoryBase() + Linear(seg, off); }

inline uint8_t PeekB(uint16_t seg, uint16_t off) { return *FarPtr(seg, off); }
inline void PokeB(uint16_t seg, uint16_t off, uint8_t v) { *FarPtr(seg, off) = v; }
inline uint16_t PeekW(uint16_t seg, uint16_t off) {
  const uint8_t* p = FarPtr(seg, off);
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline void PokeW(uint16_t seg, uint16_t off, uint16_t v) {
  uint8_t* p = FarPtr(seg, off);
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline uint32_t PeekL(uint16_t seg, uint16_t off) {
  return PeekW(seg, off) | (static_cast<uint32_t>(PeekW(seg, off + 2)) << 16);
}
inline void PokeL(uint16_t seg, uint16_t off, uint32_t v) {
  PokeW(seg, off, static_cast<uint16_t>(v));
  PokeW(seg, off + 2, static_cast<uint16_t>(v >> 16));
}

// BIOS data area offsets (segment 0x40) that the programs and the platform share.
namespace bda {
inline constexpr uint16_t kSegment = 0x40;
inline constexpr uint16_t kComPorts = 0x00;       // 4 words: COM1..COM4 base addresses
inline constexpr uint16_t kLptPorts = 0x08;       // 3 words: LPT1..LPT3 base addresses
inline constexpr uint16_t kEquipment = 0x10;      // word, as int 11h returns it
inline constexpr uint16_t kMemoryKb = 0x13;       // word, base memory in KB
inline constexpr uint16_t kShiftFlags = 0x17;     // byte
inline constexpr uint16_t kKbdHead = 0x1A;        // word: offset of the next key to read
inline constexpr uint16_t kKbdTail = 0x1C;        // word: offset of the next free slot
inline constexpr uint16_t kKbdBuffer = 0x1E;      // 16 words (0x1E..0x3D)
inline constexpr uint16_t kKbdBufferEnd = 0x3E;
inline constexpr uint16_t kVideoMode = 0x49;      // byte
inline constexpr uint16_t kVideoColumns = 0x4A;   // word
inline constexpr uint16_t kCursorPos = 0x50;      // 8 words, page 0 first: low byte column, high byte row (0-based)
inline constexpr uint16_t kCursorShape = 0x60;    // word: high byte start line, low byte end line
inline constexpr uint16_t kActivePage = 0x62;     // byte
inline constexpr uint16_t kCrtcPort = 0x63;       // word, 0x3D4 colour / 0x3B4 mono
inline constexpr uint16_t kModeSelect = 0x65;     // byte, the mode select register as last set (bit 5: blink)
inline constexpr uint16_t kTicks = 0x6C;          // dword, timer ticks since midnight
inline constexpr uint16_t kMidnight = 0x70;       // byte, set when the tick count wrapped
inline constexpr uint16_t kVideoRows = 0x84;      // byte, rows - 1
}  // namespace bda

inline constexpr uint16_t kColourTextSegment = 0xB800;
inline constexpr uint16_t kMonoTextSegment = 0xB000;
inline constexpr uint32_t kTicksPerDay = 0x1800B0;

}  // namespace pc
