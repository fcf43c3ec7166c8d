// What a UART is wired to: the host side of one serial line. host/ provides
// the backends (virtual modem, serial tty, tcp, telnet, exec, none, and a
// scripted test line); the UART model (uart.h) drives one through this
// interface and never blocks on it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <poll.h>

namespace pc {

struct ModemLines {
  bool cts = false;
  bool dsr = false;
  bool ri = false;
  bool dcd = false;
};

struct LineFormat {
  uint32_t bps = 9600;
  uint8_t data_bits = 8;   // 5..8
  char parity = 'N';       // 'N', 'E', 'O', 'M' (mark), 'S' (space)
  uint8_t stop_bits = 1;   // 1 or 2
};

class LineBackend {
 public:
  virtual ~LineBackend() = default;

  // Bytes that have come from the far end, up to max; never blocks. The UART
  // calls it only when the line is ready to carry the next byte.
  virtual size_t Receive(uint8_t* buffer, size_t max) = 0;
  // Bytes the UART has finished sending. Never blocks; the backend queues.
  virtual void Transmit(const uint8_t* data, size_t count) = 0;

  // Modem-control outputs (MCR bits 0 and 1) and inputs (MSR bits 4..7).
  virtual void SetControl(bool dtr, bool rts) = 0;
  virtual ModemLines Status() const = 0;

  // Line programming from the UART's divisor and LCR, and the break bit.
  virtual void SetFormat(const LineFormat& /*format*/) {}
  virtual void SetBreak(bool /*on*/) {}

  // Event loop hooks. The machine polls PollFd() for PollEvents() at its
  // waits (and now and then while busy) and calls Service() with what came
  // back (0 when called for a deadline or a periodic pass). A backend with
  // timers (dial timeouts, guard times) reports the next one, as an absolute
  // MonotonicMicros() value, through NextDeadline (0 = none).
  virtual int PollFd() const { return -1; }
  virtual short PollEvents() const { return POLLIN; }
  virtual void Service(short /*revents*/) {}
  virtual uint64_t NextDeadline() const { return 0; }

  // The terminal the program shows the far end in: its size, for lines that
  // tell the far end (an SSH pty, an rlogin window). A plain UART has no way
  // to carry it, so this is the emulated PC's own addition to the chip.
  virtual void SetTerminalSize(int /*columns*/, int /*rows*/) {}
  // True while what is typed answers a secret question the line itself asks
  // (an SSH password): the program keeps it out of every record it makes.
  virtual bool TakingSecret() const { return false; }

  // For child programs that take over the line (external protocols): a
  // descriptor the child may use directly as its stdin/stdout, or -1 when
  // the machine must relay bytes between a pty and Receive/Transmit.
  virtual int DirectChildFd() const { return -1; }

  // One line describing the backend, for messages ("tcp 127.0.0.1:2323").
  virtual const char* Describe() const { return "line"; }
};

}  // namespace pc
