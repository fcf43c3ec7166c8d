// The `exec:COMMAND` line: a local program on a pty whose terminal is the
// far end of the line (a local BBS, or lrzsz in tests). Raising DTR starts
// it (through /bin/sh -c), carrier is up while it runs, dropping DTR hangs
// it up (SIGHUP to its process group). The pty is raw, like a serial line.
#pragma once
#include <sys/types.h>

#include <string>

#include "host/line_io.h"
#include "platform/line.h"

namespace host {

class ExecLine : public pc::LineBackend {
 public:
  static constexpr size_t kQueueBytes = 64 * 1024;

  explicit ExecLine(std::string command);
  ~ExecLine() override;

  size_t Receive(uint8_t* buffer, size_t max) override { return inbox_.Pop(buffer, max); }
  void Transmit(const uint8_t* data, size_t count) override;
  void SetControl(bool dtr, bool rts) override;
  pc::ModemLines Status() const override;
  int PollFd() const override { return master_.get(); }
  short PollEvents() const override;
  void Service(short revents) override;
  int DirectChildFd() const override { return master_.get(); }
  const char* Describe() const override { return description_.c_str(); }

  bool running() const { return pid_ > 0; }
  const std::string& last_error() const { return last_error_; }

 private:
  void Start();
  void Stop();
  void Reap(bool wait);

  std::string command_;
  std::string description_;
  UniqueFd master_;
  pid_t pid_ = -1;
  bool dtr_ = false;
  ByteQueue inbox_{kQueueBytes};
  ByteQueue outbox_{kQueueBytes};
  std::string last_error_;
};

}  // namespace host
