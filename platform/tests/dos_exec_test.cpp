// Child programs: the table of known programs and their arguments, the
// shell with file names that must stay words, exit codes, environment and
// current folder, the front end handed over, and a child on a COM line.
#include <sys/socket.h>

#include "platform/tests/dos_test_support.h"

namespace {

using namespace dostest;
namespace dos = pc::dos;

void WriteScript(const fs::path& p, const std::string& body) {
  WriteHostFile(p, "#!/bin/sh\n" + body + "\n");
  fs::permissions(p, fs::perms::owner_all);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class CountingFrontEnd : public pc::FrontEnd {
 public:
  void PollInput() override {}
  void Present() override {}
  void Suspend() override { ++suspends; }
  void Resume() override { ++resumes; }
  void HostOutput(std::string_view utf8) override { output += utf8; }
  int suspends = 0, resumes = 0;
  std::string output;
};

class DosExecTest : public DriveFixture {
 protected:
  void SetUp() override {
    DriveFixture::SetUp();
    bin_ = root_ / "bin";
    WriteHostFile(C() / "setup.sls", "S");
    WriteHostFile(D() / "d.txt", "D");
    // Each records its arguments, one per line.
    const std::string record = "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                               (root_ / "args.txt").string() + "'";
    WriteScript(bin_ / "qs", record);
    WriteScript(bin_ / "showargs", record);
  }
  void BootWithPrograms(pc::FrontEnd* front_end = nullptr) {
    pc::MachineConfig config = Config();
    config.program_dir = bin_;
    config.programs = dos::DefaultPrograms(bin_);
    config.programs.emplace_back("SHOWARGS.EXE", bin_ / "showargs");
    config.programs.emplace_back("GONE.EXE", bin_ / "gone");
    BootMachine(std::move(config), front_end);
  }
  std::vector<std::string> Args() { return Lines(ReadHostFile(root_ / "args.txt")); }
  fs::path bin_;
};

TEST_F(DosExecTest, HostileFileNamesStaySingleWords) {
  const std::vector<std::string> names = {"a;b", "$(touch pwned)", "it's", "sp ace", "`touch x`",
                                          "--help", "back\\slash"};
  Boot();
  std::vector<std::string> files, expected;
  for (const auto& n : names) {
    WriteHostFile(C() / "in" / n, "");
    std::string dos_name = n;
    if (n == "back\\slash") dos_name = "BACK_SLASH";  // as DOS shows it
    files.push_back("C:\\IN\\" + dos_name);
    expected.push_back((C() / "in" / n).string());
  }
  dos::Command command;
  command.text = "printf '%s\\n' > '" + (root_ / "out.txt").string() + "'";
  command.files = files;
  ASSERT_EQ(dos::RunCommand(command), 0);
  EXPECT_EQ(dos::ExitCode(), 0);
  EXPECT_EQ(Lines(ReadHostFile(root_ / "out.txt")), expected);
  EXPECT_FALSE(fs::exists(C() / "pwned"));
  EXPECT_FALSE(fs::exists(C() / "x"));

  command.files = {"C:\\NODIR\\X"};
  EXPECT_EQ(dos::RunCommand(command), dos::kErrPathNotFound);
}

TEST_F(DosExecTest, KnownProgramsRunDirectly) {
  BootWithPrograms();
  // Our own programs resolve DOS paths themselves.
  dos::Command command{"QS.EXE notes.txt  -x", {"d:d.txt"}};
  ASSERT_EQ(dos::RunCommand(command), 0);
  EXPECT_EQ(Args(), (std::vector<std::string>{"notes.txt", "-x", "D:\\D.TXT"}));
  ASSERT_EQ(dos::RunCommand({"c:\\tolvan\\qscroll.exe SCRBUFF.SCR", {}}), 0);
  EXPECT_EQ(Args(), (std::vector<std::string>{"SCRBUFF.SCR"}));
  ASSERT_EQ(dos::Exec("QS.exe", "Tolvanix.doc"), 0);
  EXPECT_EQ(Args(), (std::vector<std::string>{"Tolvanix.doc"}));

  // A mapped host program gets host paths for what names existing files.
  ASSERT_EQ(dos::RunCommand({"showargs -v SETUP.SLS NEW.TXT", {"D:\\D.TXT"}}), 0);
  EXPECT_EQ(Args(), (std::vector<std::string>{"-v", (C() / "setup.sls").string(), "NEW.TXT",
                                              (D() / "d.txt").string()}));

  EXPECT_EQ(dos::RunCommand({"GONE.EXE", {}}), dos::kErrFileNotFound);
  EXPECT_EQ(dos::Exec("NOSUCH.EXE", ""), dos::kErrFileNotFound);
}

TEST_F(DosExecTest, ExitCodeEnvironmentAndCurrentFolder) {
  setenv("TOLVAN_MACHINE_CFG", "/some/where/machine.cfg", 1);
  CountingFrontEnd front_end;
  BootWithPrograms(&front_end);
  fs::create_directory(C() / "work");
  ASSERT_EQ(dos::ChDir("WORK"), 0);
  const std::string out = (root_ / "seen.txt").string();
  ASSERT_EQ(dos::RunCommand({"pwd > '" + out + "'; echo \"$TOLVAN_MACHINE_CFG\" >> '" + out +
                                 "'; exit 7",
                             {}}),
            0);
  EXPECT_EQ(dos::ExitCode(), 7);
  EXPECT_EQ(Lines(ReadHostFile(out)),
            (std::vector<std::string>{(C() / "work").string(), "/some/where/machine.cfg"}));
  EXPECT_EQ(front_end.suspends, 1);
  EXPECT_EQ(front_end.resumes, 1);

  ASSERT_EQ(dos::RunCommand({"kill -TERM $$", {}}), 0);
  EXPECT_EQ(dos::ExitCode(), 128 + SIGTERM);

  setenv("SHELL", "/bin/true", 1);
  ASSERT_EQ(dos::RunShell("Type EXIT to return to TOLVAN"), 0);
  EXPECT_EQ(front_end.output, "Type EXIT to return to TOLVAN\r\n");
  unsetenv("TOLVAN_MACHINE_CFG");
}

// The far end of a line as a test sees it. Its bytes arrive once a child
// program has taken the line (before, the UART would take them), and only
// while RTS is up, as from a modem with RTS/CTS flow control.
class QueueLine : public pc::LineBackend {
 public:
  explicit QueueLine(std::string incoming) : incoming_(std::move(incoming)) {}
  size_t Receive(uint8_t* buffer, size_t max) override {
    if (!taken_ || !rts) return 0;
    const size_t n = std::min(max, incoming_.size());
    incoming_.copy(reinterpret_cast<char*>(buffer), n);
    incoming_.erase(0, n);
    return n;
  }
  void Transmit(const uint8_t* data, size_t count) override {
    sent.append(reinterpret_cast<const char*>(data), count);
  }
  void SetControl(bool, bool rts_on) override { rts = rts_on; }
  pc::ModemLines Status() const override { return {true, true, false, true}; }
  int DirectChildFd() const override {
    taken_ = true;
    return -1;
  }
  std::string sent;
  bool rts = false;

 private:
  std::string incoming_;
  mutable bool taken_ = false;
};

class SocketLine : public QueueLine {
 public:
  SocketLine() : QueueLine("") { socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_); }
  ~SocketLine() override {
    close(fds_[0]);
    close(fds_[1]);
  }
  int DirectChildFd() const override { return fds_[0]; }
  int far_end() const { return fds_[1]; }

 private:
  int fds_[2];
};

TEST_F(DosExecTest, ChildTakesTheLineThroughAPty) {
  pc::MachineConfig config = Config();
  auto line = std::make_unique<QueueLine>("hello, line");
  QueueLine* far = line.get();
  config.com[1] = std::move(line);
  BootMachine(std::move(config));
  const std::string seen = (root_ / "line.txt").string();
  dos::Command command{"timeout 20 head -c 11; printf %s \"$TOLVAN_LINE\" > '" + seen + "'", {}, 2};
  // The program never raised RTS (MCR 0): the child has the line, RTS is up
  // for it meanwhile and down again afterwards.
  ASSERT_EQ(dos::RunCommand(command), 0);
  EXPECT_EQ(dos::ExitCode(), 0);
  EXPECT_EQ(far->sent, "hello, line");
  EXPECT_FALSE(far->rts);
  EXPECT_EQ(ReadHostFile(seen).rfind("/dev/pts/", 0), 0u) << ReadHostFile(seen);

  command.line_port = 1;  // no UART there
  EXPECT_EQ(dos::RunCommand(command), dos::kErrNotReady);
}

TEST_F(DosExecTest, ChildUsesADirectLineDescriptor) {
  pc::MachineConfig config = Config();
  auto line = std::make_unique<SocketLine>();
  const int far_end = line->far_end();
  config.com[0] = std::move(line);
  BootMachine(std::move(config));
  ASSERT_EQ(write(far_end, "ping", 4), 4);
  ASSERT_EQ(dos::RunCommand({"timeout 20 head -c 4 | tr a-z A-Z; printf %s \"$TOLVAN_LINE\"", {}, 1}), 0);
  char buffer[32] = {};
  const ssize_t n = read(far_end, buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, n > 0 ? n : 0), "PING/dev/fd/0");
}

}  // namespace
