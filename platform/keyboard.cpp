// The BIOS keyboard buffer in the BIOS data area, as the keyboard interrupt
// fills it and int 16h empties it.
#include "platform/keyboard.h"

#include "platform/cpu.h"
#include "platform/host_input.h"
#include "platform/memory.h"
#include "platform/speaker_control.h"
#include "platform/window.h"

namespace pc::keyboard {
namespace {

uint16_t NextSlot(uint16_t offset) {
  offset = static_cast<uint16_t>(offset + 2);
  return offset >= bda::kKbdBufferEnd ? bda::kKbdBuffer : offset;
}

}  // namespace

void PushKey(uint8_t scan, uint8_t ch) {
  uint16_t head = PeekW(bda::kSegment, bda::kKbdHead);
  uint16_t tail = PeekW(bda::kSegment, bda::kKbdTail);
  uint16_t next = NextSlot(tail);
  if (next == head) {
    speaker::control::Beep(880, 100);
    return;
  }
  PokeW(bda::kSegment, tail, static_cast<uint16_t>((scan << 8) | ch));
  PokeW(bda::kSegment, bda::kKbdTail, next);
  CountHostInput();
  detail::NoteWake();
}

void SetShiftFlags(uint8_t flags) { PokeB(bda::kSegment, bda::kShiftFlags, flags); }

bool KeyWaiting() {
  InterruptWindow();
  return KeyInBuffer();
}

bool KeyInBuffer() { return PeekW(bda::kSegment, bda::kKbdHead) != PeekW(bda::kSegment, bda::kKbdTail); }

uint16_t ReadKeyWordRaw() {
  for (;;) {
    InterruptWindow();
    uint16_t head = PeekW(bda::kSegment, bda::kKbdHead);
    if (head != PeekW(bda::kSegment, bda::kKbdTail)) {
      uint16_t key = PeekW(bda::kSegment, head);
      PokeW(bda::kSegment, bda::kKbdHead, NextSlot(head));
      return key;
    }
    Idle();
  }
}

uint16_t PeekKeyWordRaw(bool& available) {
  InterruptWindow();
  uint16_t head = PeekW(bda::kSegment, bda::kKbdHead);
  available = head != PeekW(bda::kSegment, bda::kKbdTail);
  return available ? PeekW(bda::kSegment, head) : 0;
}

uint16_t StandardKey(uint16_t key) {
  // Grey keys carry 0xE0 in the low byte; the standard services give 0.
  if ((key & 0xFF) == 0xE0 && (key >> 8) != 0) return static_cast<uint16_t>(key & 0xFF00);
  return key;
}

uint16_t ReadKeyWord() { return StandardKey(ReadKeyWordRaw()); }

void Flush() { PokeW(bda::kSegment, bda::kKbdHead, PeekW(bda::kSegment, bda::kKbdTail)); }

void Reset() {
  PokeW(bda::kSegment, bda::kKbdHead, bda::kKbdBuffer);
  PokeW(bda::kSegment, bda::kKbdTail, bda::kKbdBuffer);
  PokeW(bda::kSegment, 0x80, bda::kKbdBuffer);     // buffer start, as an AT BIOS keeps it
  PokeW(bda::kSegment, 0x82, bda::kKbdBufferEnd);  // buffer end
  PokeB(bda::kSegment, bda::kShiftFlags, 0);
}

}  // namespace pc::keyboard
