// Child programs: the table of known programs and their arguments, the
// shell with file names that must stay words, exit codes, environment and
// current folder, the front end handed over, and a child on a COM line.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>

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

// A front end like the window: it keeps a descriptor while a child runs,
// puts something in the environment for the package's programs, and has
// host programs started under a launcher.
class WindowLikeFrontEnd : public CountingFrontEnd {
 public:
  WindowLikeFrontEnd(const fs::path& fifo, const fs::path& launcher, const fs::path& served_file)
      : launcher_(launcher), served_(served_file) {
    mkfifo(fifo.c_str(), 0600);
    fd_ = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    keep_open_ = open(fifo.c_str(), O_WRONLY);  // no end of file when a writer closes
  }
  ~WindowLikeFrontEnd() override {
    close(fd_);
    close(keep_open_);
  }
  int InputFd() const override { return fd_; }
  std::vector<std::string> PrepareChild(pc::ChildKind kind) override {
    kinds.push_back(kind);
    setenv("TOLVAN_TEST_PLACE", ("for kind " + std::to_string(static_cast<int>(kind))).c_str(), 1);
    if (kind == pc::ChildKind::kHostProgram) return {launcher_.string(), "--under-launcher"};
    return {};
  }
  void PollSuspended() override {
    char buffer[64];
    while (read(fd_, buffer, sizeof buffer) > 0) {
    }
    ++served;
    WriteHostFile(served_, "served");
  }
  std::vector<pc::ChildKind> kinds;
  int served = 0;

 private:
  fs::path launcher_, served_;
  int fd_ = -1, keep_open_ = -1;
};

TEST_F(DosExecTest, FrontEndGetsReadyForEachKindOfChild) {
  const fs::path fifo = root_ / "events", served = root_ / "served", launched = root_ / "launched.txt";
  WriteScript(root_ / "launcher", "printf '%s\\n' \"$@\" > '" + launched.string() + "'; shift; exec \"$@\"");
  WindowLikeFrontEnd front_end(fifo, root_ / "launcher", served);
  BootWithPrograms(&front_end);

  // A host program runs under the launcher and sees what the front end set;
  // while it waits, the front end is served (its descriptor became readable).
  const std::string seen = (root_ / "seen.txt").string();
  ASSERT_EQ(dos::RunCommand({"echo \"$TOLVAN_TEST_PLACE\" > '" + seen + "'; printf x > '" + fifo.string() +
                                 "'; i=0; while [ ! -e '" + served.string() + "' ] && [ $i -lt 2000 ]; do "
                                 "sleep 0.01; i=$((i+1)); done",
                             {}}),
            0);
  EXPECT_EQ(Lines(ReadHostFile(seen)), std::vector<std::string>{"for kind 2"});
  EXPECT_GE(front_end.served, 1);
  EXPECT_EQ(Lines(ReadHostFile(launched))[0], "--under-launcher");
  EXPECT_EQ(Lines(ReadHostFile(launched))[1], "/bin/sh");

  // The shell's banner goes to the launched terminal, printed there first.
  setenv("SHELL", "/bin/true", 1);
  ASSERT_EQ(dos::RunShell("Type EXIT to return"), 0);
  const std::vector<std::string> shell = Lines(ReadHostFile(launched));
  ASSERT_GE(shell.size(), 7u);
  EXPECT_EQ(shell[1], "/bin/sh");
  EXPECT_EQ(shell[5], "Type EXIT to return");
  EXPECT_EQ(shell[6], "/bin/true");
  EXPECT_EQ(front_end.output, "") << "not written where the shell cannot be seen";

  // The package's own programs run as they are.
  ASSERT_EQ(dos::Exec("QS.EXE", "HELP.TXT"), 0);
  EXPECT_EQ(Args(), std::vector<std::string>{"HELP.TXT"});
  ASSERT_EQ(front_end.kinds.size(), 3u);
  EXPECT_EQ(front_end.kinds[0], pc::ChildKind::kHostProgram);
  EXPECT_EQ(front_end.kinds[1], pc::ChildKind::kHostProgram);
  EXPECT_EQ(front_end.kinds[2], pc::ChildKind::kOwnProgram);
  EXPECT_EQ(front_end.suspends, 3);
  EXPECT_EQ(front_end.resumes, 3);
  unsetenv("TOLVAN_TEST_PLACE");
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
