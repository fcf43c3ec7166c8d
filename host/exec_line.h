// The `exec:COMMAND` line: a local program on a pty whose terminal is the
// far end of the line (a local BBS, or lrzsz in tests). Raising DTR starts
// it, carrier is up while it runs, dropping DTR hangs it up (SIGHUP to its
// process group). A command of plain words is run directly; one with shell
// syntax through /bin/sh -c. The pty is raw, like a serial line. A program
// that cannot be started or that ends is reaped and followed by one
// NO CARRIER line (LineNotice) after its last output. While RTS is low
// nothing is delivered and the pty is not read, so the program waits.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

#include "host/line_io.h"
#include "host/line_notice.h"
#include "platform/line.h"

namespace host {

class ExecLine : public pc::LineBackend {
 public:
  static constexpr size_t kQueueBytes = 64 * 1024;

  explicit ExecLine(std::string command);
  ~ExecLine() override;

  size_t Receive(uint8_t* buffer, size_t max) override;
  void Transmit(const uint8_t* data, size_t count) override;
  void SetControl(bool dtr, bool rts) override;
  pc::ModemLines Status() const override;
  int PollFd() const override { return PollEvents() != 0 ? master_.get() : -1; }
  short PollEvents() const override;
  void Service(short revents) override;
  uint64_t NextDeadline() const override;
  int DirectChildFd() const override { return master_.get(); }
  const char* Describe() const override { return description_.c_str(); }

  bool running() const { return pid_ > 0; }

 private:
  void Start();
  void Stop();
  void Reap(bool wait);
  void ReadPty();
  void NoteEnd();

  std::string command_;
  std::string description_;
  std::vector<std::string> argv_;  // what is executed, found at construction
  UniqueFd master_;
  pid_t pid_ = -1;
  int status_ = 0;           // of the child last reaped
  bool end_owed_ = false;    // started, and its end not yet said
  uint64_t reap_at_ = 0;     // the pty has closed: look for the child's end then
  bool dtr_ = false;
  bool rts_ = false;
  ByteQueue inbox_{kQueueBytes};
  ByteQueue outbox_{kQueueBytes};
  LineNotice notice_;
};

}  // namespace host
