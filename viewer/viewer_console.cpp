// The viewer's screen and keyboard (see viewer_console.h).
#include "viewer/viewer_console.h"

#include "platform/bios.h"
#include "platform/cpu.h"
#include "platform/memory.h"
#include "platform/runtime.h"

namespace qs {

// Reads keys and draws text through the runtime, except that PutCells writes straight into text
// memory. The colours set by WriteAt stay current, so later PutCells calls use them until they
// change.
int ReadKeyCode() {
  const uint8_t ch = pc::rt::ReadKey();
  if (ch != 0) return ch;
  // A zero byte announces a second one: F1 sends 0, then 0x3B, and becomes 256 + 59 = 315.
  return keys::Extended(pc::rt::ReadKey());
}

void WaitForKeyOrTime(uint32_t milliseconds) {
  const uint64_t end = pc::MonotonicMicros() + uint64_t{milliseconds} * 1000;
  while (!pc::rt::KeyPressed()) {
    const uint64_t now = pc::MonotonicMicros();
    if (now >= end) return;
    // If the halt ends early, the loop tests key and clock again and sleeps only the remainder.
    pc::HaltFor(static_cast<uint32_t>(end - now));
  }
}

void WriteAt(int x, int y, uint8_t colours, std::string_view text) {
  pc::rt::GotoXY(x, y);
  pc::rt::SetTextAttr(colours);
  pc::rt::Write(text);
}

void PutCells(int x, int y, std::string_view text) {
  const uint8_t colours = pc::rt::TextAttr();
  // Two bytes a cell, character then colour, and 80 cells a row: (1, 2) is at offset 160.
  uint8_t* cell = pc::FarPtr(pc::bios::TextSegment(), static_cast<uint16_t>(((y - 1) * 80 + (x - 1)) * 2));
  // Text past column 80 is cut instead of running into the next row.
  const size_t room = static_cast<size_t>(80 - (x - 1));
  for (size_t i = 0; i < text.size() && i < room; ++i) {
    cell[2 * i] = static_cast<uint8_t>(text[i]);
    cell[2 * i + 1] = colours;
  }
}

std::string ReadAnswer(size_t maxLength) {
  std::string answer;
  for (;;) {
    const int key = ReadKeyCode();
    if (key == keys::kEnter) return answer;
    if (key == keys::kEsc) return {};
    if (key == keys::kBackspace) {
      if (!answer.empty()) {
        answer.pop_back();
        // Write moves the cursor on, so it is set back again after the blank.
        const int x = pc::rt::WhereX() - 1, y = pc::rt::WhereY();
        pc::rt::GotoXY(x, y);
        pc::rt::Write(" ");
        pc::rt::GotoXY(x, y);
      }
    } else if (key >= 32 && key < 256 && answer.size() < maxLength) {
      answer += static_cast<char>(key);
      pc::rt::Write(answer.substr(answer.size() - 1));
    }
  }
}

std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

}  // namespace qs
