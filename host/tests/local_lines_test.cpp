// exec: lines with real programs and serial: lines on a socat pty pair.
#include <fcntl.h>
#include <termios.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "host/exec_line.h"
#include "host/line_backends.h"
#include "host/serial_line.h"
#include "host/tests/line_test_util.h"

namespace host {
namespace {

using testing::Contains;
using testing::Pump;
using testing::Send;

std::unique_ptr<pc::LineBackend> Make(const std::string& kind, const std::string& argument) {
  std::string error;
  auto line = MakeLineBackend(LineSpec{kind, argument}, BackendOptions{}, error);
  EXPECT_TRUE(line) << error;
  return line;
}

TEST(ExecLine, ProgramIsTheFarEndWhileItRuns) {
  auto line = Make("exec", "echo READY; exec cat");
  std::string got;
  EXPECT_FALSE(line->Status().dcd);  // nothing runs before DTR
  line->SetControl(true, true);
  ASSERT_TRUE(Pump(*line, got, [&] { return Contains(got, "READY\n"); }));
  EXPECT_TRUE(line->Status().dcd);
  EXPECT_EQ(got, "READY\n");  // a raw pty: no CR added, no echo
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  got.clear();
  Send(*line, all);
  ASSERT_TRUE(Pump(*line, got, [&] { return got.size() >= all.size(); }));
  EXPECT_EQ(got, all);
  line->SetControl(false, false);  // hang up: the program gets SIGHUP
  EXPECT_FALSE(line->Status().dcd);
}

bool NoticeSaid(const std::string& got) { return Contains(got, ")\r\n"); }

// A program that ends, or that cannot be started, is reaped and says so
// once after its last output; raising DTR again starts it again.
TEST(ExecLine, EndOfTheProgramSaysNoCarrierOncePerStart) {
  struct Case {
    const char* command;
    std::string said;
  };
  const Case cases[] = {
      {"printf 'bye'", "bye\r\nNO CARRIER (exec:printf 'bye': ended)\r\n"},
      {"/bin/false", "\r\nNO CARRIER (exec:/bin/false: exit status 1)\r\n"},
      {"/nonexistent/prog --opt", "\r\nNO CARRIER (exec:/nonexistent/prog --opt: no such file or directory)\r\n"},
      {"kill -KILL $$", "\r\nNO CARRIER (exec:kill -KILL $$: ended by signal 9)\r\n"},
  };
  for (const Case& c : cases) {
    auto line = Make("exec", c.command);
    auto* exec = dynamic_cast<ExecLine*>(line.get());
    for (int start = 0; start < 2; ++start) {
      std::string got;
      line->SetControl(true, true);
      ASSERT_TRUE(Pump(*line, got, [&] { return NoticeSaid(got) && !exec->running(); })) << c.command << got;
      EXPECT_EQ(got, c.said) << c.command;
      EXPECT_FALSE(line->Status().dcd);
      line->SetControl(false, false);
    }
  }
}

// RTS low: the pty is not read, so the program waits; what it wrote comes
// once RTS is up.
TEST(ExecLine, NothingIsReadWhileRtsIsLow) {
  auto line = Make("exec", "echo READY; exec cat");
  std::string got;
  line->SetControl(true, false);
  ASSERT_TRUE(Pump(*line, got, [&] {
    int waiting = 0;
    return ioctl(line->DirectChildFd(), FIONREAD, &waiting) == 0 && waiting >= 6;
  }));
  EXPECT_EQ(got, "");
  EXPECT_EQ(line->PollEvents() & POLLIN, 0);
  line->SetControl(true, true);
  ASSERT_TRUE(Pump(*line, got, [&] { return got == "READY\n"; })) << got;
}

// A socat pty pair as a null-modem cable; the test holds one end.
class PtyPair {
 public:
  PtyPair() {
    std::string base = ::testing::TempDir() + "tolvan-pty-" + std::to_string(getpid()) + "-" +
                       std::to_string(counter_++);
    near_ = base + "-a";
    far_ = base + "-b";
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      std::string a = "PTY,link=" + near_ + ",raw,echo=0";
      std::string b = "PTY,link=" + far_ + ",raw,echo=0";
      execlp("socat", "socat", a.c_str(), b.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 2000; ++i) {  // up to 20 s for socat to make the links
      struct stat st {};
      if (stat(near_.c_str(), &st) == 0 && stat(far_.c_str(), &st) == 0) break;
      usleep(10'000);
    }
  }
  ~PtyPair() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& device() const { return far_; }  // what the backend opens
  const std::string& cable_end() const { return near_; }

  std::string Stty() const {
    std::string out;
    FILE* p = popen(("stty -a -F " + far_).c_str(), "r");
    if (!p) return out;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
    for (char& c : out)
      if (c == '\n' || c == ';') c = ' ';
    return " " + out + " ";
  }

 private:
  static inline int counter_ = 0;
  std::string near_, far_;
  pid_t pid_ = -1;
};

bool HaveSocat() { return system("command -v socat >/dev/null 2>&1") == 0; }

TEST(SerialLine, FormatBecomesTermios) {
  struct Case {
    pc::LineFormat format;
    speed_t speed;
    tcflag_t cflag;  // of CSIZE | PARENB | PARODD | CMSPAR | CSTOPB
  };
  const Case cases[] = {
      {{2400, 7, 'E', 1}, B2400, CS7 | PARENB},
      {{300, 5, 'O', 1}, B300, CS5 | PARENB | PARODD},
      {{19200, 8, 'M', 2}, B19200, CS8 | PARENB | PARODD | CMSPAR | CSTOPB},
      {{9600, 6, 'S', 2}, B9600, CS6 | PARENB | CMSPAR | CSTOPB},
      {{115000, 8, 'N', 1}, B115200, CS8},
      {{110, 8, 'N', 1}, B110, CS8},
  };
  constexpr tcflag_t kMask = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;
  for (const Case& c : cases) {
    termios tio{};
    tio.c_cflag = kMask;  // everything set before: each bit must be cleared or set on purpose
    FormatToTermios(c.format, tio);
    EXPECT_EQ(cfgetospeed(&tio), c.speed) << c.format.bps;
    EXPECT_EQ(tio.c_cflag & kMask, c.cflag) << c.format.bps << c.format.parity;
  }
}

// On the device, seen by another program. A Linux pty keeps speed, stop
// bits and the parity sense but always reports cs8 and -parenb, so those
// two are covered by the table above.
TEST(SerialLine, LineSettingsReachTheDevice) {
  if (!HaveSocat()) GTEST_SKIP() << "socat is not installed";
  PtyPair pair;
  auto line = Make("serial", pair.device());
  ASSERT_TRUE(line);
  struct Case {
    pc::LineFormat format;
    std::vector<const char*> stty;  // words stty must show
  };
  const Case cases[] = {
      {{2400, 7, 'E', 1}, {" speed 2400 baud ", " -parodd ", " -cmspar ", " -cstopb "}},
      {{19200, 8, 'M', 2}, {" speed 19200 baud ", " parodd ", " cmspar ", " cstopb "}},
      {{9600, 6, 'S', 2}, {" speed 9600 baud ", " -parodd ", " cmspar ", " cstopb "}},
      {{115000, 8, 'N', 1}, {" speed 115200 baud ", " -cmspar ", " -cstopb "}},
  };
  for (const Case& c : cases) {
    line->SetFormat(c.format);
    std::string stty = pair.Stty();
    for (const char* word : c.stty) EXPECT_TRUE(Contains(stty, word)) << c.format.bps << ": " << word << "\n" << stty;
  }
}

TEST(SerialLine, CarriesBytesBothWays) {
  if (!HaveSocat()) GTEST_SKIP() << "socat is not installed";
  PtyPair pair;
  auto line = Make("serial", pair.device());
  ASSERT_TRUE(line);
  int cable = open(pair.cable_end().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(cable, 0);
  line->SetControl(true, true);
  pc::ModemLines lines = line->Status();
  EXPECT_TRUE(lines.cts && lines.dsr && lines.dcd);  // a pty has no modem lines: a looped cable
  EXPECT_EQ(line->DirectChildFd(), line->PollFd());
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  ASSERT_EQ(write(cable, all.data(), all.size()), static_cast<ssize_t>(all.size()));
  std::string got;
  ASSERT_TRUE(Pump(*line, got, [&] { return got.size() >= all.size(); }));
  EXPECT_EQ(got, all);
  Send(*line, "to the cable");
  std::string back;
  for (int i = 0; i < 100 && back.size() < 12; ++i) {
    Pump(*line, got, [] { return false; }, 10);
    char buf[64];
    fcntl(cable, F_SETFL, O_NONBLOCK);
    ssize_t n = read(cable, buf, sizeof buf);
    if (n > 0) back.append(buf, static_cast<size_t>(n));
  }
  EXPECT_EQ(back, "to the cable");
  close(cable);
}

TEST(SerialLine, NothingIsReadWhileRtsIsLow) {
  if (!HaveSocat()) GTEST_SKIP() << "socat is not installed";
  PtyPair pair;
  auto line = Make("serial", pair.device());
  ASSERT_TRUE(line);
  int cable = open(pair.cable_end().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(cable, 0);
  line->SetControl(true, false);
  ASSERT_EQ(write(cable, "held", 4), 4);
  std::string got;
  ASSERT_TRUE(Pump(*line, got, [&] {
    int waiting = 0;
    return ioctl(line->DirectChildFd(), FIONREAD, &waiting) == 0 && waiting >= 4;
  }));
  EXPECT_EQ(got, "");
  line->SetControl(true, true);
  ASSERT_TRUE(Pump(*line, got, [&] { return got == "held"; })) << got;
  close(cable);
}

}  // namespace
}  // namespace host
