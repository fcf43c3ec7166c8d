// The runtime's Crt console: a text window with its own attribute, written
// straight into video memory with the BIOS cursor kept in step; standard
// output through DOS; key reading with extended keys as two characters;
// and the vector swap around child programs.
#include <algorithm>

#include "platform/bios.h"
#include "platform/cpu.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/runtime.h"

namespace pc::rt {
namespace {

// Keeps a text window over video memory and serves output, cursor moves and key reads on top of
// the BIOS, DOS and keyboard layers. The shared state is g_crt, which StartRuntime rebuilds at a
// machine reset; its window edges are 0-based and inclusive, while the public calls count from 1.
// The cursor is not stored here: CrtWrite fetches it from the BIOS, tracks it locally and sets it
// once at the end. Write picks between that path and DOS handle 1.
constexpr uint8_t kSwappedVectors[] = {0x00, 0x02, 0x1B, 0x21, 0x23, 0x24, 0x34, 0x35, 0x36, 0x37,
                                       0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x75};

struct Crt {
  int x1 = 0, y1 = 0, x2 = 79, y2 = 24;  // window, 0-based inclusive
  uint8_t attr = 7;
  Output output = Output::kCrt;
  int pending_scan = -1;  // second half of an extended key
  InterruptHandler saved[std::size(kSwappedVectors)] = {};
};
Crt g_crt;
// Registers the reset hook during static initialisation; the bool exists only to make the call
// happen.
const bool g_hooked = (AtMachineReset(StartRuntime), true);

int Columns() {
  const int c = PeekW(bda::kSegment, bda::kVideoColumns);
  return c > 0 ? c : 80;
}
int Rows() {
  // The BIOS byte holds the last row's number, so 24 means 25 rows; 0 falls back to 25.
  const int r = PeekB(bda::kSegment, bda::kVideoRows);
  return r > 0 ? r + 1 : 25;
}

uint8_t* Cell(int x, int y) {
  // A cell is two bytes, character then attribute: x = 5, y = 2 on 80 columns is offset 330.
  return FarPtr(bios::TextSegment(), static_cast<uint16_t>((y * Columns() + x) * 2));
}

void Fill(int x1, int y1, int x2, int y2) {
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) {
      uint8_t* cell = Cell(x, y);
      cell[0] = ' ';
      cell[1] = g_crt.attr;
    }
  }
}

void ScrollWindowUp() {
  const int width = (g_crt.x2 - g_crt.x1 + 1) * 2;
  // Going from the top down, each row is copied before it is overwritten. A one-row window skips
  // the loop and is only blanked.
  for (int y = g_crt.y1; y < g_crt.y2; ++y) {
    std::copy_n(Cell(g_crt.x1, y + 1), width, Cell(g_crt.x1, y));
  }
  Fill(g_crt.x1, g_crt.y2, g_crt.x2, g_crt.y2);
}

// The cursor, brought inside the window.
void Cursor(int& x, int& y) {
  uint8_t cx, cy;
  bios::CursorPos(cx, cy);
  x = std::clamp<int>(cx, g_crt.x1, g_crt.x2);
  y = std::clamp<int>(cy, g_crt.y1, g_crt.y2);
}

void CrtWrite(std::string_view text) {
  int x, y;
  Cursor(x, y);
  for (char c : text) {
    const auto ch = static_cast<uint8_t>(c);
    switch (ch) {
      case 7:
        bios::Teletype(7);
        break;
      case 8:
        if (x > g_crt.x1) --x;
        break;
      case 10:
        ++y;
        break;
      case 13:
        x = g_crt.x1;
        break;
      default: {
        uint8_t* cell = Cell(x, y);
        cell[0] = ch;
        cell[1] = g_crt.attr;
        // The wrap comes as soon as the last column is filled, so a full row followed by CR LF
        // leaves a blank row.
        if (++x > g_crt.x2) {
          x = g_crt.x1;
          ++y;
        }
      }
    }
    // Tested after each character, so y is at most one row too low and a single scroll is enough.
    if (y > g_crt.y2) {
      ScrollWindowUp();
      y = g_crt.y2;
    }
  }
  bios::SetCursorPos(static_cast<uint8_t>(x), static_cast<uint8_t>(y));
}

}  // namespace

void StartRuntime() {
  g_crt = Crt{};
  g_crt.x2 = Columns() - 1;
  g_crt.y2 = Rows() - 1;
  uint8_t cx, cy;
  bios::CursorPos(cx, cy);
  const uint8_t under = Cell(std::min<int>(cx, g_crt.x2), std::min<int>(cy, g_crt.y2))[1];
  g_crt.attr = under != 0 ? under : 7;
  for (size_t k = 0; k < std::size(kSwappedVectors); ++k) g_crt.saved[k] = GetVector(kSwappedVectors[k]);
}

void AssignOutput(Output output) { g_crt.output = output; }

void Write(std::string_view text) {
  InterruptWindow();
  if (g_crt.output == Output::kDos) {
    while (!text.empty()) {
      // A DOS write takes a 16-bit count: 70000 bytes go out as 65535 and then 4465.
      const auto count = static_cast<uint16_t>(std::min<size_t>(text.size(), 0xFFFF));
      uint16_t done = 0;
      dos::Write(dos::kStdOut, text.data(), count, done);
      text.remove_prefix(count);
    }
    return;
  }
  CrtWrite(text);
}

void WriteLn(std::string_view text) {
  Write(text);
  Write("\r\n");
}

void ClrScr() {
  Fill(g_crt.x1, g_crt.y1, g_crt.x2, g_crt.y2);
  bios::SetCursorPos(static_cast<uint8_t>(g_crt.x1), static_cast<uint8_t>(g_crt.y1));
}

void ClrEol() {
  int x, y;
  Cursor(x, y);
  Fill(x, y, g_crt.x2, y);
}

void GotoXY(int x, int y) {
  const int ax = g_crt.x1 + x - 1, ay = g_crt.y1 + y - 1;
  // A target outside the window is ignored, not clamped; the cursor stays where it was.
  if (x < 1 || y < 1 || ax > g_crt.x2 || ay > g_crt.y2) return;
  bios::SetCursorPos(static_cast<uint8_t>(ax), static_cast<uint8_t>(ay));
}

int WhereX() {
  int x, y;
  Cursor(x, y);
  return x - g_crt.x1 + 1;
}

int WhereY() {
  int x, y;
  Cursor(x, y);
  return y - g_crt.y1 + 1;
}

void Window(int x1, int y1, int x2, int y2) {
  // A bad rectangle leaves both the old window and the cursor unchanged.
  if (x1 < 1 || y1 < 1 || x1 > x2 || y1 > y2 || x2 > Columns() || y2 > Rows()) return;
  g_crt.x1 = x1 - 1;
  g_crt.y1 = y1 - 1;
  g_crt.x2 = x2 - 1;
  g_crt.y2 = y2 - 1;
  GotoXY(1, 1);
}

uint8_t TextAttr() { return g_crt.attr; }
void SetTextAttr(uint8_t attr) { g_crt.attr = attr; }

bool KeyPressed() { return g_crt.pending_scan >= 0 || keyboard::KeyWaiting(); }
bool KeyBuffered() { return g_crt.pending_scan >= 0 || keyboard::KeyInBuffer(); }

uint8_t ReadKey() {
  if (g_crt.pending_scan >= 0) {
    const auto scan = static_cast<uint8_t>(g_crt.pending_scan);
    g_crt.pending_scan = -1;
    InterruptWindow();
    return scan;
  }
  const uint16_t key = keyboard::ReadKeyWord();
  const auto ch = static_cast<uint8_t>(key);
  // Key word 0x3B00 returns 0 now and 0x3B on the next call; 0x1E61 returns 0x61 and its scan code
  // is dropped.
  if (ch == 0) g_crt.pending_scan = key >> 8;
  return ch;
}

void SwapVectors() {
  // Each call exchanges the two sets, so a second call undoes the first; calls around a child must
  // be paired.
  for (size_t k = 0; k < std::size(kSwappedVectors); ++k) {
    const InterruptHandler now = GetVector(kSwappedVectors[k]);
    SetVector(kSwappedVectors[k], g_crt.saved[k]);
    g_crt.saved[k] = now;
  }
}

}  // namespace pc::rt
