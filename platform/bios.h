// Typed entry points for the BIOS services the programs use, and the fixed
// facts this PC model reports about itself. They are the same services as
// Intr() reaches by number (cpu.h).
#pragma once
#include <cstdint>
#include <string>

namespace pc::bios {

// ---- Video (int 10h) ----
void SetVideoMode(uint8_t mode);          // 3 = 80x25 colour, 7 = mono
uint8_t VideoMode();
// Cursor shape: high byte start line, low byte end line. The cursor is hidden
// when bit 5 of the start byte is set or the start line lies below the end
// line (0x2000 and 0x0100 both hide it).
void SetCursorShape(uint16_t shape);
uint16_t CursorShape();
inline bool CursorVisible(uint16_t shape) {
  return (shape & 0x2000) == 0 && ((shape >> 8) & 0x1F) <= (shape & 0x1F);
}
void SetCursorPos(uint8_t column0, uint8_t row0);  // 0-based, page 0
void CursorPos(uint8_t& column0, uint8_t& row0);
// Scroll the window (0-based corners) up or down by lines (0 = clear) with attr.
void ScrollUp(uint8_t lines, uint8_t attr, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2);
void ScrollDown(uint8_t lines, uint8_t attr, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2);
// Teletype output at the cursor (BEL, BS, CR, LF handled; scrolls at row 25).
void Teletype(uint8_t ch, uint8_t attr_for_new_lines = 7);
// Cell at the cursor (attribute << 8 | character), and writing count cells
// from the cursor on without moving it (functions 08h, 09h, 0Ah).
uint16_t ReadCellAtCursor();
void WriteCells(uint8_t ch, uint8_t attr, uint16_t count, bool keep_attr);
uint16_t TextSegment();                   // B800, or B000 in mode 7
// Attribute bit 7 blinks the character (the default after a mode set), or
// with blinking off selects the bright background colours 8..15 (int 10h
// AX=1003h, BL = 1 or 0). The state is bit 5 of the mode select byte in the
// BIOS data area.
void SetBlink(bool blink);
bool BlinkEnabled();

// ---- Serial (int 14h) ----
// AH=0: initialise port (0-based) from the BIOS table with the code byte
// (speed bits 7-5, parity 4-3, stop bit 2, word length 1-0). Returns the
// line/modem status word as AX.
uint16_t SerialInit(uint8_t port0, uint8_t code);
// AH=3: line status (high byte) and modem status (low byte); 0x8000 when the
// BIOS table has no port at that index.
uint16_t SerialStatus(uint8_t port0);

// ---- Printer (int 17h) ----
// AH of function 02h: ready (not busy, selected) when the machine has that
// printer, otherwise "not selected, out of paper" as for an absent printer.
inline constexpr uint8_t kPrinterReady = 0x90, kPrinterAbsent = 0x30;
uint8_t PrinterStatus(uint8_t port0);

// ---- Equipment and memory ----
uint16_t EquipmentWord();                 // int 11h
uint16_t BaseMemoryKb();                  // int 12h
uint16_t ExtendedMemoryKb();              // int 15h AH=88h

// ---- Graphics adapter detection (the standard driver classes) ----
enum class GraphicsAdapter {
  kNone = 0, kCga = 1, kMcga = 2, kEga = 3, kEga64 = 4, kEgaMono = 5, kIbm8514 = 6,
  kHercMono = 7, kAtt400 = 8, kVga = 9, kPc3270 = 10
};
GraphicsAdapter DetectGraphics();         // this PC: VGA

// Display type code as the toolkit reports it (8 = VGA colour).
uint8_t DisplayTypeCode();

// ROM identification: model byte at F000:FFFE (0xFC, AT class) and the
// eight-character date at F000:FFF5.
uint8_t RomModelByte();
std::string RomDate();

// Expanded memory (device "EMMXXXX0"): this PC has none.
bool ExpandedMemoryPresent();

// Machine use: writes the ROM identification bytes.
void FillRom();

}  // namespace pc::bios
