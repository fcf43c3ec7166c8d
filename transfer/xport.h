// The XModem port layer: for the length of a transfer it takes the UART
// away from the serial driver and runs it with a small interrupt-driven
// layer of its own, a 128-byte receive ring and a 16-byte transmit ring,
// and gives the vector, IER, MCR and the PIC mask bit back afterwards.
//
// The rings are shared with the interrupt routine; the program touches
// their indices and counts only with interrupts disabled.
#pragma once
#include <cstdint>

#include "serial/com_driver.h"
#include "transfer/xmodem_clock.h"

namespace tolvan {

inline constexpr int kXPortRxSize = 128;
inline constexpr int kXPortTxSize = 16;

struct XPortAddress {
  uint16_t base;
  int irq;
};
inline constexpr XPortAddress kXPortTable[4] = {{0x3F8, 4}, {0x2F8, 3}, {0x3E8, 4}, {0x2E8, 3}};

// Status: 0 opened, 1 port number outside 1..4, 2 no UART answers at the
// address, 3 already open. Opening puts XPortClose on the exit chain.
int XPortOpen(int port);
// Hands the UART back (no effect when not open). Line control and divisor
// stay as the transfer set them.
void XPortClose();
bool XPortIsOpen();

// Divisor 115200 div bps (speeds below 2 taken as 2). No effect when closed.
void XPortSetSpeed(uint32_t bps);
// parity_index 0 none/8 bits, 1 even, 2 odd, 3 space, 4 mark (7 bits);
// stop_bits 2 adds the second stop bit. The break bit is kept.
void XPortSetFormat(int parity_index, int stop_bits);

bool XPortCarrier();    // open and DCD up
bool XPortRxEmpty();    // also true when closed
bool XPortTxEmpty();    // also true when closed
bool XPortTxHasRoom();  // fewer than 16 bytes wait, or closed
uint8_t XPortGetByte();  // 0 when empty or closed
// Waits for room (sleeping until the transmitter takes a byte), stores the
// byte and enables the transmitter interrupt. No effect when closed.
void XPortPutByte(uint8_t byte);

// Waits up to seconds (3, 10 or 30) on the clock's time of day for a byte:
// true when it timed out (byte is then left unchanged). The wait ends
// between seconds - 1 and seconds after the call, when the seconds value of
// the time of day reaches the target, or as soon as the carrier is lost
// (true as well: callers that go on after silence test XPortCarrier).
bool XPortReadTimed(int seconds, uint8_t& byte, XmodemClock& clock);

// Bytes the layer's routine has read from and written to the UART since
// start-up, over every transfer (the serial driver counts its own).
serial::ComTraffic XPortLineTraffic();

// The layer's UART interrupt routine (installed on the port's vector).
void XPortInterrupt();

}  // namespace tolvan
