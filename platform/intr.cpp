// Software interrupts by number: the register interface to the BIOS, the few
// DOS functions code calls by number, and the mouse driver.
#include <sys/time.h>

#include <ctime>

#include "platform/bios.h"
#include "platform/cpu.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/mouse.h"
#include "platform/printer.h"

namespace pc {
namespace {

// Bits 0 and 6 of the processor's flags register, where callers look for the outcome of a call.
constexpr uint16_t kCarry = 0x0001, kZero = 0x0040;

// AH selects the function and results go back through r. A function not handled here leaves the
// registers as they came.
void Video(Registers& r) {
  switch (r.ah()) {
    case 0x00:
      bios::SetVideoMode(r.al());
      break;
    case 0x01:
      bios::SetCursorShape(r.cx);
      break;
    case 0x02:
      // Only page 0 has a cursor to move; requests for other pages are ignored.
      if (r.bh() == 0) bios::SetCursorPos(r.dl(), r.dh());
      break;
    case 0x03: {
      uint8_t col, row;
      bios::CursorPos(col, row);
      // DH is the row and DL the column: row 5, column 10 gives 050Ah.
      r.dx = static_cast<uint16_t>((row << 8) | col);
      r.cx = bios::CursorShape();
      break;
    }
    case 0x06:
    case 0x07: {
      // Both directions take the same arguments: line count, fill attribute, then the left, top,
      // right and bottom of the window.
      auto scroll = r.ah() == 0x06 ? bios::ScrollUp : bios::ScrollDown;
      scroll(r.al(), r.bh(), r.cl(), r.ch(), r.dl(), r.dh());
      break;
    }
    case 0x08:
      r.ax = bios::ReadCellAtCursor();
      break;
    case 0x09:
      bios::WriteCells(r.al(), r.bl(), r.cx, false);
      break;
    case 0x0A:
      // 0Ah supplies a character but no attribute, so BL is not passed on as 09h does.
      bios::WriteCells(r.al(), 0, r.cx, true);
      break;
    case 0x0E:
      // The colour comes from the cell under the cursor, whose high byte is the attribute: 1F41h
      // gives 1Fh.
      bios::Teletype(r.al(), static_cast<uint8_t>(bios::ReadCellAtCursor() >> 8));
      break;
    case 0x0F:
      r.set_al(bios::VideoMode());
      r.set_ah(static_cast<uint8_t>(PeekW(bda::kSegment, bda::kVideoColumns)));
      r.set_bh(PeekB(bda::kSegment, bda::kActivePage));
      break;
    case 0x10:
      if (r.al() == 0x03) bios::SetBlink(r.bl() != 0);  // blink or bright backgrounds
      break;
    case 0x12:
      if (r.bl() == 0x10) {  // EGA/VGA information: colour, 256 KB
        r.set_bh(0);
        r.set_bl(3);
        r.cx = 0x0009;
      }
      break;
    case 0x1A:
      if (r.al() == 0x00) {
        // AL = 1Ah in the answer is how callers learn that the function exists.
        r.set_al(0x1A);
        r.bx = bios::DisplayTypeCode();  // active: VGA colour, no alternate
      } else if (r.al() == 0x01) {
        r.set_al(0x1A);
      }
      break;
    default:  // FEh (shadow buffer) and the rest: nothing here
      break;
  }
}

// DX holds the port number, cut to its low byte. Only initialising and status are served; sending
// and receiving through the BIOS change nothing.
void Serial(Registers& r) {
  if (r.ah() == 0x00) {
    r.ax = bios::SerialInit(static_cast<uint8_t>(r.dx), r.al());
  } else if (r.ah() == 0x03) {
    r.ax = bios::SerialStatus(static_cast<uint8_t>(r.dx));
  }
}

void System(Registers& r) {
  if (r.ah() == 0x88) {
    r.ax = bios::ExtendedMemoryKb();
    // A clear carry tells the caller that AX holds a valid size.
    r.flags &= ~kCarry;
  }
  // DESQview's calls (1000h, 101Ah, 1025h, 1019h) reach no DESQview here.
}

// 00h and 01h give the keys of the standard keyboard, 10h and 11h the raw words that tell extended
// keys apart.
void KeyboardService(Registers& r) {
  switch (r.ah()) {
    case 0x00:
      r.ax = keyboard::ReadKeyWord();
      break;
    case 0x10:
      r.ax = keyboard::ReadKeyWordRaw();
      break;
    case 0x01:
    case 0x11: {
      bool available = false;
      // Peeking leaves the key in the buffer. The zero flag carries the answer: clear with the key
      // in AX, or set with AX untouched.
      uint16_t key = keyboard::PeekKeyWordRaw(available);
      if (available) {
        r.ax = r.ah() == 0x01 ? keyboard::StandardKey(key) : key;
        r.flags &= ~kZero;
      } else {
        r.flags |= kZero;
      }
      break;
    }
    case 0x02:
      r.set_al(PeekB(bda::kSegment, bda::kShiftFlags));
      break;
    default:
      break;
  }
}

void Printer(Registers& r) {
  uint8_t port0 = static_cast<uint8_t>(r.dx);
  switch (r.ah()) {
    case 0x00: {
      uint8_t ch = r.al();
      // Presence is tested first, so that an absent printer is told apart from one that failed to
      // write.
      if (!printer::Present(port0)) {
        r.set_ah(bios::kPrinterAbsent);
      } else if (!printer::Write(port0, &ch, 1)) {
        r.set_ah(0x09);  // time-out, I/O error
      } else {
        r.set_ah(bios::kPrinterReady);
      }
      break;
    }
    case 0x01:
    case 0x02:
      r.set_ah(bios::PrinterStatus(port0));
      break;
    default:
      break;
  }
}

void Clock(Registers& r) {
  if (r.ah() == 0x00) {
    InterruptWindow();
    // The 32-bit count is split with its high word in CX: 001234ABh gives CX = 0012h and DX =
    // 34ABh.
    uint32_t ticks = PeekL(bda::kSegment, bda::kTicks);
    r.cx = static_cast<uint16_t>(ticks >> 16);
    r.dx = static_cast<uint16_t>(ticks);
    r.set_al(PeekB(bda::kSegment, bda::kMidnight));
    // Reading the midnight flag clears it, so a day change is reported to one caller only. Whoever
    // gets it has to advance the date.
    PokeB(bda::kSegment, bda::kMidnight, 0);
  }
}

// The month is checked before it indexes kDays. February has 29 in the table and drops to 28
// outside leap years: 29 February 2023 fails, while 2000 passes through the 400-year rule.
bool ValidDate(unsigned year, unsigned month, unsigned day) {
  static constexpr uint8_t kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1980 || year > 2099 || month < 1 || month > 12 || day < 1) return false;
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  unsigned days = month == 2 && !leap ? 28 : kDays[month - 1];
  return day <= days;
}

// 38h: the 34-byte country information block at DS:DX.
void CountryInfoService(Registers& r) {
  dos::CountryInfo info;
  dos::GetCountryInfo(info);
  // The zero fill matters: each separator is a string, and the byte after it must stay 0 to end
  // it. The currency sign fills at most bytes 2 to 5, leaving byte 6 as its terminator.
  uint8_t block[34] = {};
  block[0] = static_cast<uint8_t>(info.date_format);
  block[1] = static_cast<uint8_t>(info.date_format >> 8);
  for (size_t i = 0; i < 4 && i < info.currency.size(); ++i) block[2 + i] = static_cast<uint8_t>(info.currency[i]);
  block[7] = static_cast<uint8_t>(info.thousands);
  block[9] = static_cast<uint8_t>(info.decimal);
  block[11] = static_cast<uint8_t>(info.date_sep);
  block[13] = static_cast<uint8_t>(info.time_sep);
  block[15] = info.currency_format;
  block[16] = info.currency_digits;
  block[17] = info.time_format;
  // The list separator must differ from the thousands separator, so it turns to ";" when that one
  // is a comma.
  block[22] = static_cast<uint8_t>(info.thousands == ',' ? ';' : ',');  // data-list separator
  // The offset is cut to 16 bits, so a block near the end of the segment wraps to its start.
  for (uint16_t i = 0; i < sizeof block; ++i) PokeB(r.ds, static_cast<uint16_t>(r.dx + i), block[i]);
  r.bx = info.code;
  // AL has room only for codes below FFh. Code 358 gives FFh here, with the full number in BX.
  r.ax = info.code < 0xFF ? info.code : 0xFF;
  r.flags &= ~kCarry;
}

void Dos(Registers& r) {
  InterruptWindow();
  switch (r.ah()) {
    case 0x2A: {
      timeval tv;
      gettimeofday(&tv, nullptr);
      time_t secs = tv.tv_sec;
      tm local{};
      localtime_r(&secs, &local);
      // tm_year counts from 1900 and tm_mon from 0, while DOS wants the full year and months from
      // 1.
      r.cx = static_cast<uint16_t>(local.tm_year + 1900);
      r.set_dh(static_cast<uint8_t>(local.tm_mon + 1));
      r.set_dl(static_cast<uint8_t>(local.tm_mday));
      r.set_al(static_cast<uint8_t>(local.tm_wday));
      break;
    }
    case 0x2B:
      // The host's clock is not ours to set; a valid date is accepted.
      r.set_al(ValidDate(r.cx, r.dh(), r.dl()) ? 0x00 : 0xFF);
      break;
    case 0x2C: {
      timeval tv;
      gettimeofday(&tv, nullptr);
      time_t secs = tv.tv_sec;
      tm local{};
      localtime_r(&secs, &local);
      r.set_ch(static_cast<uint8_t>(local.tm_hour));
      r.set_cl(static_cast<uint8_t>(local.tm_min));
      r.set_dh(static_cast<uint8_t>(local.tm_sec));
      // DOS counts hundredths of a second: 123456 microseconds give 12.
      r.set_dl(static_cast<uint8_t>(tv.tv_usec / 10000));
      break;
    }
    case 0x30:
      // AL is the major version and AH the minor one, so the bytes read in reverse.
      r.ax = 0x0005;  // DOS 5.0
      r.bx = 0;
      r.cx = 0;
      break;
    case 0x38:
      if (r.al() == 0x00) CountryInfoService(r);
      break;
    default:
      break;
  }
}

// The mouse driver takes its function number from all of AX, not from AH as the BIOS services do.
void Mouse(Registers& r) {
  switch (r.ax) {
    case 0x00: {
      int buttons = mouse::Reset();
      // FFFFh says a driver is installed, 0 that there is none; BX adds the number of buttons.
      r.ax = buttons ? 0xFFFF : 0;
      r.bx = static_cast<uint16_t>(buttons);
      break;
    }
    case 0x01:
      mouse::Show();
      break;
    case 0x02:
      mouse::Hide();
      break;
    case 0x03: {
      uint8_t buttons;
      uint16_t x, y;
      mouse::GetStatus(buttons, x, y);
      r.bx = buttons;
      r.cx = x;
      r.dx = y;
      break;
    }
    case 0x04:
      mouse::SetPosition(r.cx, r.dx);
      break;
    case 0x07:
      mouse::SetHorizontalLimits(r.cx, r.dx);
      break;
    case 0x08:
      mouse::SetVerticalLimits(r.cx, r.dx);
      break;
    case 0x0A:
      // BX = 0 selects the software cursor, drawn with the two masks in CX and DX. The hardware
      // cursor is not offered.
      if (r.bx == 0) mouse::SetTextCursor(r.cx, r.dx);
      break;
    default:
      break;
  }
}

}  // namespace

// regs is both input and output. An interrupt number without a case here returns with the
// registers unchanged.
void Intr(uint8_t number, Registers& regs) {
  InterruptWindow();
  switch (number) {
    case 0x10:
      Video(regs);
      break;
    case 0x11:
      regs.ax = bios::EquipmentWord();
      break;
    case 0x12:
      regs.ax = bios::BaseMemoryKb();
      break;
    case 0x14:
      Serial(regs);
      break;
    case 0x15:
      System(regs);
      break;
    case 0x16:
      KeyboardService(regs);
      break;
    case 0x17:
      Printer(regs);
      break;
    case 0x1A:
      Clock(regs);
      break;
    case 0x21:
      Dos(regs);
      break;
    case 0x33:
      Mouse(regs);
      break;
    default:
      break;
  }
}

}  // namespace pc
