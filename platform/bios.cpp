// The BIOS services this PC offers: text video (mode, cursor, scrolling,
// cells, teletype), serial port initialisation through the UART registers,
// printer status, and the fixed facts about the machine.
#include "platform/bios.h"

#include <sys/sysinfo.h>

#include <algorithm>

#include "platform/cpu.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "platform/speaker_control.h"
#include "platform/uart.h"

namespace pc::bios {
namespace {

// Provides BIOS services by keeping their state where a PC keeps it: in the BIOS data area, in
// text memory and in the UART registers. The video calls share the mode, the screen size and the
// cursor word there, so SetVideoMode lays the ground for the rest; Scroll, WriteCells and Teletype
// reach the screen through ReadCell and WriteCell. The serial calls find a port's base address in
// the BIOS table, and the remaining calls report facts about the machine.
constexpr char kRomDate[] = "01/15/92";

uint8_t Columns() { return static_cast<uint8_t>(PeekW(bda::kSegment, bda::kVideoColumns)); }
// The data area holds the index of the last row, so 24 means 25 rows.
uint8_t Rows() { return static_cast<uint8_t>(PeekB(bda::kSegment, bda::kVideoRows) + 1); }

uint16_t ReadCell(uint8_t column, uint8_t row) {
  // A cell takes two bytes: column 5 of row 2 on 80 columns lies at (160 + 5) * 2 = 330.
  uint16_t offset = static_cast<uint16_t>((row * Columns() + column) * 2);
  return PeekW(TextSegment(), offset);
}

void WriteCell(uint8_t column, uint8_t row, uint16_t cell) {
  uint16_t offset = static_cast<uint16_t>((row * Columns() + column) * 2);
  PokeW(TextSegment(), offset, cell);
}

// Scrolls the rectangle by lines (up when up is true); 0 or more lines than
// the window has clears it.
void Scroll(bool up, uint8_t lines, uint8_t attr, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
  InterruptWindow();
  // Only the far corner is clipped to the screen; a near corner beyond the edge then makes the
  // rectangle empty, and nothing is drawn.
  x2 = std::min<uint8_t>(x2, static_cast<uint8_t>(Columns() - 1));
  y2 = std::min<uint8_t>(y2, static_cast<uint8_t>(Rows() - 1));
  if (x1 > x2 || y1 > y2) return;
  int height = y2 - y1 + 1;
  // With lines equal to the height no source row lies inside the window, so the loop blanks every
  // row.
  if (lines == 0 || lines > height) lines = static_cast<uint8_t>(height);
  uint16_t blank = static_cast<uint16_t>((attr << 8) | ' ');
  // Rows are filled starting at the edge the text moves towards, so each is read before it is
  // overwritten. For rows 0 to 4 moved up by 2, rows 0, 1 and 2 take 2, 3 and 4, and rows 3 and 4
  // become blank.
  for (int i = 0; i < height; ++i) {
    int row = up ? y1 + i : y2 - i;
    int from = up ? row + lines : row - lines;
    bool inside = up ? from <= y2 : from >= y1;
    for (int col = x1; col <= x2; ++col) {
      uint16_t cell = inside ? ReadCell(static_cast<uint8_t>(col), static_cast<uint8_t>(from)) : blank;
      WriteCell(static_cast<uint8_t>(col), static_cast<uint8_t>(row), cell);
    }
  }
}

}  // namespace

// ---- Video ----

void SetVideoMode(uint8_t mode_byte) {
  InterruptWindow();
  // Bit 7 asks to keep the screen contents: 0x83 sets mode 3 without clearing.
  bool keep = mode_byte & 0x80;
  uint8_t mode = mode_byte & 0x7F;
  uint8_t columns;
  switch (mode) {
    case 0:
    case 1:
      columns = 40;
      break;
    case 2:
    case 3:
    case 7:
      columns = 80;
      break;
    default:
      // Nothing has been stored yet, so the previous mode stays in force as a whole.
      return;  // graphics modes are not offered by this adapter model
  }
  // Stored ahead of the clearing loop below, because TextSegment picks the segment by this byte.
  PokeB(bda::kSegment, bda::kVideoMode, mode);
  PokeW(bda::kSegment, bda::kVideoColumns, columns);
  PokeB(bda::kSegment, bda::kVideoRows, 24);
  // A page is its cells rounded up to a power of two: 80 * 25 * 2 = 4000 bytes take 4096, and 40
  // columns take 2048 for 2000.
  PokeW(bda::kSegment, 0x4C, static_cast<uint16_t>(columns == 80 ? 0x1000 : 0x800));  // page size
  PokeW(bda::kSegment, 0x4E, 0);                                                       // page offset
  for (int page = 0; page < 8; ++page) PokeW(bda::kSegment, static_cast<uint16_t>(bda::kCursorPos + page * 2), 0);
  PokeB(bda::kSegment, bda::kActivePage, 0);
  PokeW(bda::kSegment, bda::kCrtcPort, static_cast<uint16_t>(mode == 7 ? 0x3B4 : 0x3D4));
  PokeW(bda::kSegment, bda::kCursorShape, static_cast<uint16_t>(mode == 7 ? 0x0B0C : 0x0607));
  PokeB(bda::kSegment, 0x85, 16);  // character height
  // Mode select register: text, video on, blink; 80 columns, and colour
  // burst off in the black-and-white modes.
  static constexpr uint8_t kModeSelectByMode[8] = {0x2C, 0x28, 0x2D, 0x29, 0, 0, 0, 0x29};
  // Modes 4 to 6 have returned above, so their zero entries are not read.
  PokeB(bda::kSegment, bda::kModeSelect, kModeSelectByMode[mode]);
  if (!keep) {
    // Fills 32 KB, more than the visible page, with spaces in attribute 7.
    for (int i = 0; i < 0x4000; ++i) PokeW(TextSegment(), static_cast<uint16_t>(i * 2), 0x0720);
  }
}

uint8_t VideoMode() { return PeekB(bda::kSegment, bda::kVideoMode); }

void SetCursorShape(uint16_t shape) {
  InterruptWindow();
  PokeW(bda::kSegment, bda::kCursorShape, shape);
}

uint16_t CursorShape() { return PeekW(bda::kSegment, bda::kCursorShape); }

void SetCursorPos(uint8_t column0, uint8_t row0) {
  InterruptWindow();
  // The row goes in the high byte: column 10 of row 5 is stored as 0x050A. Nothing is clipped
  // here, so callers must pass a position on the screen.
  PokeW(bda::kSegment, bda::kCursorPos, static_cast<uint16_t>((row0 << 8) | column0));
}

void CursorPos(uint8_t& column0, uint8_t& row0) {
  uint16_t pos = PeekW(bda::kSegment, bda::kCursorPos);
  column0 = static_cast<uint8_t>(pos);
  row0 = static_cast<uint8_t>(pos >> 8);
}

void ScrollUp(uint8_t lines, uint8_t attr, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
  Scroll(true, lines, attr, x1, y1, x2, y2);
}

void ScrollDown(uint8_t lines, uint8_t attr, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
  Scroll(false, lines, attr, x1, y1, x2, y2);
}

uint16_t ReadCellAtCursor() {
  uint8_t col, row;
  CursorPos(col, row);
  return ReadCell(col, row);
}

void WriteCells(uint8_t ch, uint8_t attr, uint16_t count, bool keep_attr) {
  InterruptWindow();
  uint8_t col, row;
  CursorPos(col, row);
  int index = row * Columns() + col;
  // The run wraps over line ends but stops at the last cell and does not scroll: on 80x25, a count
  // of 20 from column 70 of row 24 writes 10 cells.
  int end = std::min(index + count, Columns() * Rows());
  for (int i = index; i < end; ++i) {
    uint8_t c = static_cast<uint8_t>(i % Columns()), r = static_cast<uint8_t>(i / Columns());
    // The old attribute is read cell by cell, so a run over mixed colours keeps them.
    uint8_t a = keep_attr ? static_cast<uint8_t>(ReadCell(c, r) >> 8) : attr;
    WriteCell(c, r, static_cast<uint16_t>((a << 8) | ch));
  }
}

void Teletype(uint8_t ch, uint8_t attr_for_new_lines) {
  InterruptWindow();
  uint8_t col, row;
  CursorPos(col, row);
  switch (ch) {
    case 7:
      speaker::control::Beep(880, 120);
      // The bell leaves before the cursor is stored again, so the position does not change.
      return;
    case 8:
      // Backspace only moves the cursor: it erases nothing and stops at column 0.
      if (col > 0) --col;
      break;
    case 10:
      ++row;
      break;
    case 13:
      col = 0;
      break;
    default: {
      uint16_t cell = ReadCell(col, row);
      // The character takes over the attribute already in the cell; attr_for_new_lines colours
      // only rows scrolled in.
      WriteCell(col, row, static_cast<uint16_t>((cell & 0xFF00) | ch));
      if (++col >= Columns()) {
        col = 0;
        ++row;
      }
      break;
    }
  }
  // A line feed or a wrap on the last row leaves row one too far; the screen moves up a line and
  // the cursor stays on the last row.
  if (row >= Rows()) {
    row = static_cast<uint8_t>(Rows() - 1);
    Scroll(true, 1, attr_for_new_lines, 0, 0, static_cast<uint8_t>(Columns() - 1), row);
  }
  PokeW(bda::kSegment, bda::kCursorPos, static_cast<uint16_t>((row << 8) | col));
}

void SetBlink(bool blink) {
  InterruptWindow();
  const uint8_t select = PeekB(bda::kSegment, bda::kModeSelect);
  PokeB(bda::kSegment, bda::kModeSelect, static_cast<uint8_t>(blink ? select | 0x20 : select & ~0x20));
}

bool BlinkEnabled() { return (PeekB(bda::kSegment, bda::kModeSelect) & 0x20) != 0; }

uint16_t TextSegment() { return VideoMode() == 7 ? kMonoTextSegment : kColourTextSegment; }

// ---- Serial ----

uint16_t SerialInit(uint8_t port0, uint8_t code) {
  InterruptWindow();
  static constexpr uint16_t kDivisors[8] = {1047, 768, 384, 192, 96, 48, 24, 12};
  // The range test comes before the table is read, as only indices 0 to 3 are ports.
  if (port0 > 3) return 0x8000;
  uint16_t base = PeekW(bda::kSegment, static_cast<uint16_t>(bda::kComPorts + port0 * 2));
  if (base == 0) return 0x8000;  // no such port: time-out status
  // The top three bits of code choose the speed: 0xE3 gives index 7 and divisor 12, which is 9600
  // baud (115200 / 12).
  uint16_t divisor = kDivisors[code >> 5];
  // As the software interrupt entered with IF clear: while the divisor latch
  // is switched in, a receive handler would read it as RBR.
  InterruptGuard held;
  // Bit 7 of the line control register switches the divisor latch in over the first two registers,
  // which then take its low and high bytes.
  outb(static_cast<uint16_t>(base + uart::kLcr), 0x80);
  outb(static_cast<uint16_t>(base + uart::kRbrThr), static_cast<uint8_t>(divisor));
  outb(static_cast<uint16_t>(base + uart::kIer), static_cast<uint8_t>(divisor >> 8));
  // The mask drops the speed bits, which sets parity, stop bit and word length and also clears bit
  // 7, so the data and interrupt enable registers are back in place.
  outb(static_cast<uint16_t>(base + uart::kLcr), static_cast<uint8_t>(code & 0x1F));
  return SerialStatus(port0);
}

uint16_t SerialStatus(uint8_t port0) {
  if (port0 > 3) return 0x8000;
  uint16_t base = PeekW(bda::kSegment, static_cast<uint16_t>(bda::kComPorts + port0 * 2));
  if (base == 0) return 0x8000;
  uint8_t lsr = inb(static_cast<uint16_t>(base + uart::kLsr));
  uint8_t msr = inb(static_cast<uint16_t>(base + uart::kMsr));
  return static_cast<uint16_t>((lsr << 8) | msr);
}

// ---- Printer ----

uint8_t PrinterStatus(uint8_t port0) {
  InterruptWindow();
  if (port0 > 2) return kPrinterAbsent;
  return Config().lpt[port0].kind != PrinterConfig::Kind::kNone ? kPrinterReady : kPrinterAbsent;
}

// ---- Equipment and memory ----

uint16_t EquipmentWord() { return PeekW(bda::kSegment, bda::kEquipment); }
uint16_t BaseMemoryKb() { return PeekW(bda::kSegment, bda::kMemoryKb); }

uint16_t ExtendedMemoryKb() {
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return 0;
  // Widened before the multiplication, so the byte count of a large memory does not overflow a
  // 32-bit long.
  unsigned long long kb = static_cast<unsigned long long>(info.totalram) * info.mem_unit / 1024;
  kb = kb > 1024 ? kb - 1024 : 0;  // above the first megabyte
  // The result has to fit the 16-bit register: 64 MB gives 65536 - 1024 = 64512, and larger sizes
  // stop at 65535.
  return static_cast<uint16_t>(std::min<unsigned long long>(kb, 65535));
}

GraphicsAdapter DetectGraphics() { return GraphicsAdapter::kVga; }
uint8_t DisplayTypeCode() { return 8; }

uint8_t RomModelByte() { return PeekB(0xF000, 0xFFFE); }

std::string RomDate() {
  std::string date;
  for (uint16_t i = 0; i < 8; ++i) date += static_cast<char>(PeekB(0xF000, static_cast<uint16_t>(0xFFF5 + i)));
  return date;
}

bool ExpandedMemoryPresent() { return false; }

void FillRom() {
  // Eight characters without the closing zero, ending at 0xFFFC. RomDate and RomModelByte read
  // memory, so they return these values only after this has run.
  for (uint16_t i = 0; i < 8; ++i) PokeB(0xF000, static_cast<uint16_t>(0xFFF5 + i), static_cast<uint8_t>(kRomDate[i]));
  PokeB(0xF000, 0xFFFE, 0xFC);
}

}  // namespace pc::bios
