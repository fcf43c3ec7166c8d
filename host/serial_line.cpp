// termios serial ports.
#include "host/serial_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace host {

namespace {

// Runs a tty as a line backend over a non-blocking descriptor and two bounded queues. Open puts
// the port in raw mode before the object exists. After that Service moves the bytes: it flushes
// outbox_ to the device and, while RTS is up, fills inbox_ from it, so Receive only pops from
// memory. PollEvents and the hang-up state tell the caller's poll loop what to wait for, and rts_
// gates reading in each of these steps.
struct SpeedCode {
  uint32_t bps;
  speed_t code;
};
constexpr SpeedCode kSpeeds[] = {
    {50, B50},       {75, B75},       {110, B110},     {134, B134},     {150, B150},
    {200, B200},     {300, B300},     {600, B600},     {1200, B1200},   {1800, B1800},
    {2400, B2400},   {4800, B4800},   {9600, B9600},   {19200, B19200}, {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

}  // namespace

unsigned NearestTermiosSpeed(uint32_t bps) {
  const SpeedCode* best = &kSpeeds[0];
  for (const SpeedCode& s : kSpeeds) {
    // The strict comparison keeps the earlier entry on a tie: 175 is 25 away from both 150 and 200
    // and gives B150. A bps of 0 gives B50.
    if (std::labs(static_cast<long>(s.bps) - static_cast<long>(bps)) <
        std::labs(static_cast<long>(best->bps) - static_cast<long>(bps)))
      best = &s;
  }
  return best->code;
}

std::unique_ptr<SerialLine> SerialLine::Open(const std::string& device, std::string& error) {
  if (device.empty()) {
    error = "serial: no device named (use serial:/dev/ttyS0)";
    return nullptr;
  }
  // O_NONBLOCK keeps open from waiting for carrier and lets the read loop in Fill end with EAGAIN;
  // O_NOCTTY keeps the port from becoming the controlling terminal.
  UniqueFd fd(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) {
    error = "cannot open serial device " + device + ": " + std::strerror(errno);
    return nullptr;
  }
  termios tio{};
  if (tcgetattr(fd.get(), &tio) != 0) {
    error = device + " is not a serial device: " + std::strerror(errno);
    return nullptr;
  }
  cfmakeraw(&tio);
  // CLOCAL makes the driver ignore the carrier line, so a dropped DCD does not hang up the port.
  // CRTSCTS goes off because SetControl sets RTS itself, and XON/XOFF because those bytes are data
  // here.
  tio.c_cflag |= CLOCAL | CREAD;
  tio.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  if (tcsetattr(fd.get(), TCSANOW, &tio) != 0) {
    error = "cannot set up serial device " + device + ": " + std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<SerialLine>(new SerialLine(std::move(fd), device));
}

SerialLine::SerialLine(UniqueFd fd, std::string device)
    : fd_(std::move(fd)), description_("serial " + device) {
  int bits = 0;
  // Probed once; when the request fails, SetControl and Status leave the modem lines alone from
  // then on.
  has_modem_lines_ = ioctl(fd_.get(), TIOCMGET, &bits) == 0;
}

void SerialLine::Fill() {
  uint8_t buffer[4096];
  while (inbox_.space() > 0) {
    // Asking for no more than the queue can hold means no byte is read without room for it: with
    // 1000 bytes free the read asks for 1000, not 4096, and the rest waits in the kernel.
    size_t want = std::min(sizeof buffer, inbox_.space());
    ssize_t n = ::read(fd_.get(), buffer, want);
    if (n > 0) {
      inbox_.Push(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return;  // EAGAIN, or EIO from a pty whose other side is closed: nothing to read
  }
}

// Bytes already queued when RTS falls are held back too, and come out once it rises.
size_t SerialLine::Receive(uint8_t* buffer, size_t max) { return rts_ ? inbox_.Pop(buffer, max) : 0; }

void SerialLine::Transmit(const uint8_t* data, size_t count) {
  outbox_.Push(data, count);
  if (!FlushQueue(fd_.get(), outbox_, FdKind::kFile)) outbox_.clear();
}

short SerialLine::PollEvents() const {
  short events = 0;
  // With a full inbox POLLIN must not be asked for: poll would return at once each time while Fill
  // could take nothing.
  if (rts_ && inbox_.space() > 0) events |= POLLIN;
  if (!outbox_.empty()) events |= POLLOUT;
  return events;
}

void SerialLine::Service(short revents) {
  // PollFd gives -1 during a hang-up, so the caller's revents say nothing about this device. Once
  // the retry time has come, a poll with zero timeout fetches the real state, and the test at the
  // end decides afresh.
  if (hung_up_) {
    if (LineClockMicros() < retry_at_) return;
    pollfd pfd{fd_.get(), POLLIN, 0};
    poll(&pfd, 1, 0);
    revents = pfd.revents;
    hung_up_ = false;
  }
  if (!FlushQueue(fd_.get(), outbox_, FdKind::kFile)) outbox_.clear();
  if (rts_) Fill();
  // POLLHUP together with POLLIN means there is still input to take, so only a POLLHUP on its own
  // counts as a hang-up.
  if ((revents & POLLHUP) && !(revents & POLLIN)) {
    hung_up_ = true;
    retry_at_ = LineClockMicros() + kHangUpRetryMicros;
  }
}

void SerialLine::SetControl(bool dtr, bool rts) {
  // Stored before the early return, so RTS holds back input even on devices without modem lines.
  rts_ = rts;
  if (!has_modem_lines_) return;
  int bits = 0;
  if (ioctl(fd_.get(), TIOCMGET, &bits) != 0) return;
  bits = dtr ? bits | TIOCM_DTR : bits & ~TIOCM_DTR;
  bits = rts ? bits | TIOCM_RTS : bits & ~TIOCM_RTS;
  ioctl(fd_.get(), TIOCMSET, &bits);
}

pc::ModemLines SerialLine::Status() const {
  pc::ModemLines lines;
  int bits = 0;
  // Also covers a port that had the lines but whose request fails now.
  if (!has_modem_lines_ || ioctl(fd_.get(), TIOCMGET, &bits) != 0) {
    lines.cts = lines.dsr = true;
    lines.dcd = !hung_up_;
    return lines;
  }
  lines.cts = bits & TIOCM_CTS;
  lines.dsr = bits & TIOCM_DSR;
  lines.dcd = bits & TIOCM_CD;
  lines.ri = bits & TIOCM_RI;
  return lines;
}

// Touches only speed, size, parity and stop bits, so the raw mode already in tio survives. The old
// bits are cleared first because the cases only add: 7 bits with 'E' ends as CS7 and PARENB,
// without a PARODD left from before. Unlisted values fall back to 8 bits, no parity and one stop
// bit.
void FormatToTermios(const pc::LineFormat& format, termios& tio) {
  speed_t speed = NearestTermiosSpeed(format.bps);
  cfsetispeed(&tio, speed);
  cfsetospeed(&tio, speed);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
  switch (format.data_bits) {
    case 5: tio.c_cflag |= CS5; break;
    case 6: tio.c_cflag |= CS6; break;
    case 7: tio.c_cflag |= CS7; break;
    default: tio.c_cflag |= CS8; break;
  }
  switch (format.parity) {
    case 'E': tio.c_cflag |= PARENB; break;
    case 'O': tio.c_cflag |= PARENB | PARODD; break;
    case 'M': tio.c_cflag |= PARENB | CMSPAR | PARODD; break;  // stick parity, bit always 1
    case 'S': tio.c_cflag |= PARENB | CMSPAR; break;           // stick parity, bit always 0
    default: break;
  }
  if (format.stop_bits == 2) tio.c_cflag |= CSTOPB;
}

void SerialLine::SetFormat(const pc::LineFormat& format) {
  termios tio{};
  if (tcgetattr(fd_.get(), &tio) != 0) return;
  FormatToTermios(format, tio);
  tcsetattr(fd_.get(), TCSANOW, &tio);
}

void SerialLine::SetBreak(bool on) {
  // TIOCSBRK holds the break until TIOCCBRK, whereas tcsendbreak ends its own, so a failed "off"
  // needs nothing more.
  if (ioctl(fd_.get(), on ? TIOCSBRK : TIOCCBRK) == 0) return;
  // Devices without break control (ptys) still get a break of the usual length.
  if (on) tcsendbreak(fd_.get(), 0);
}

}  // namespace host
