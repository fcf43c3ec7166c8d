// The serial port driver: one 8250/16450 UART at a time, interrupt driven
// through the 8259. The interrupt handler fills a receive ring and empties a
// transmit ring (each single-producer, single-consumer), applies XON/XOFF and
// CTS/DSR flow control, records line status and counts the received bytes
// it had to drop; the program reads and writes the rings, watches carrier,
// sends breaks and re-programs the line. With CTS/RTS flow control RTS is
// lowered when the receive ring reaches the XOFF level and raised when a
// read brings it down to the XON level, so the far end waits.
//
// Calling order: set the flow settings and ComBreakLength; ComInit; for
// port 3 or 4, ComSetPortAddress(port, -1, -1) when ComBiosHasPort(port) is
// false; ComOpen; then any mix of the byte, status and line operations;
// ComClose at the end. The port is also released (interrupt masked, vector
// given back, DTR left as it is) on every other way out of the program.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace serial {

// ---- Settings, set by callers before ComOpen ----
extern bool ComCtsFlow;        // hold transmission while CTS is down
extern bool ComDsrFlow;        // hold transmission while DSR is down
extern bool ComXonFlow;        // XON/XOFF both ways
extern bool ComIgnoreCarrier;  // ComCarrier is always true
extern uint16_t ComBreakLength;  // in units of 10 ms (500 = 5 s)

struct PortAddress {
  uint16_t base;
  uint16_t irq;
};
inline constexpr PortAddress kDefaultPortTable[4] = {{0x3F8, 4}, {0x2F8, 3}, {0x3E8, 4}, {0x2E8, 3}};

struct LineCode {
  uint32_t speed;
  uint8_t bios_code;
};
// The last speed is 115000, the fastest the configuration offers.
inline constexpr LineCode kLineCodeTable[12] = {
    {110, 0x00},   {150, 0x20},   {300, 0x40},   {600, 0x60},   {1200, 0x80},  {2400, 0xA0},
    {4800, 0xC0},  {9600, 0xE0},  {19200, 0xE0}, {38400, 0xE0}, {57600, 0xE0}, {115000, 0xE0},
};

// ---- Life cycle ----
// Sizes and levels <= 0 take the defaults: rings of 4096 and 1132 bytes, XON
// at a quarter, XOFF at three quarters, XOFF again at nine tenths.
void ComInit(int16_t rx_size, int16_t tx_size, int16_t xoff_level, int16_t xoff_repeat_level, int16_t xon_level);
bool ComOpen(uint16_t port, int32_t speed, char parity, int data_bits, int stop_bits);
void ComSetLine(uint16_t port, int32_t speed, char parity, int data_bits, int stop_bits);
void ComArm();
void ComRemove(bool drop_dtr);
void ComClose();

// ---- Bytes ----
void ComPutByte(uint8_t b);
void ComPutString(std::string_view s);
bool ComGetByte(uint8_t& ch);
// w = the byte, or 256 when none came within seconds (0 = about 65 s).
void ComGetByteWait(uint16_t seconds, uint16_t& w);
bool ComCharReady();
// For a reader that takes many bytes at a time: the received bytes that
// lie one after another in the ring from the next to read (empty when none
// waits). ComTakeReceived(count) then takes the first count of them, as
// that many ComGetByte calls would. Neither is an interrupt window, so the
// handler sees the ring as byte-wise reads would leave it.
std::span<const uint8_t> ComReceivedRun();
void ComTakeReceived(size_t count);
// True when the transmit ring holds nothing more to send.
bool ComOutputEmpty();
void ComPurgeInput();
void ComPurgeOutput();

// ---- Line ----
bool ComCarrier();
bool ComNoCarrier();
void ComSendBreak();
void ComSetPortAddress(int16_t port, int16_t base, int16_t irq);
bool ComBiosHasPort(uint16_t port);
// Sets the busy-wait unit (one millisecond, from the host's monotonic clock).
void ComCalibrateDelay();

// The UART interrupt handler (installed on vector IRQ + 8 by ComOpen).
void ComInterrupt();

// Through this ComGetByte sends XON; the terminal sets it to ComPutByte once at start.
using XonHook = void (*)(uint8_t);
void ComSetXonHook(XonHook hook);

// ---- What the line behind the open port is told and asked ----
// The size of the terminal showing the far end (lines that pass it on:
// ssh, rlogin); nothing for a plain serial line.
void ComSetTerminalSize(int columns, int rows);
// True while the line takes a secret answer (an SSH password): what is
// typed then stays out of every record.
bool ComLineTakesSecret();

// ---- State others read ----
bool ComIsOpen();
uint16_t ComCurrentPort();
uint16_t ComBaseAddress();  // of the open port
uint32_t ComCurrentSpeed();
// LSR bits 1-4 of the last line status interrupt; bit 1 also means the
// receive ring overflowed (received bytes are dropped until the next read,
// or until a byte comes to an empty ring).
uint8_t ComLineStatus();
int16_t ComReceiveCount();
// Received bytes dropped since the program started: the receive ring was
// full, or they came after an overrun before the next read.
uint32_t ComLostBytes();

// Bytes the handler has read from and written to the UART since start-up,
// flow control characters included. They keep counting across ComInit,
// ComOpen and ComClose, so a caller takes the difference over a period.
struct ComTraffic {
  uint32_t received = 0;
  uint32_t sent = 0;
};
ComTraffic ComLineTraffic();

}  // namespace serial
