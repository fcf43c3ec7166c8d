// machine.cfg: every key's values, the messages for bad lines, where the
// file is looked up, and the machine a file describes.
#include "host/machine_config.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/dos.h"
#include "platform/machine.h"

namespace {

namespace fs = std::filesystem;
using host::ConfigError;
using host::MachineFile;

// These tests check how machine.cfg text is parsed, where the file is found and what machine comes
// of it, using real files in a temporary folder. SetUp makes a small home there and clears the
// lookup variables, so the user's own configuration cannot reach a test; TearDown restores the
// current folder and the environment. Parse treats its text as the content of root_/machine.cfg,
// which need not exist but is the base for relative paths and the name in messages. Problems go
// into the caller's error vector, and host::MachineFromFile turns the parsed values into drives
// and programs.
class MachineConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tolvan-cfg-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    // current_path() gives a path with links resolved, so root_ must be resolved too or the
    // comparison with here.source in LookupOrder could fail where /tmp is a link.
    root_ = fs::canonical(pattern);
    fs::create_directories(root_ / "dl");
    fs::create_directories(root_ / "home" / "files");
    std::ofstream(root_ / "phones.txt") << "555 = bbs.example.org:23 telnet\n";
    std::ofstream(root_ / "viewer") << "#!/bin/sh\n";
    // A newly written file has no execute bit, and the program keys accept only an executable
    // file.
    fs::permissions(root_ / "viewer", fs::perms::owner_all);
    old_cwd_ = fs::current_path();
    for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "TOLVAN_MACHINE_CFG"}) {
      const char* v = getenv(var);
      // An unset variable is kept as nullopt, apart from an empty one, so that TearDown can unset
      // it again instead of setting it to "".
      saved_.emplace_back(var, v ? std::optional<std::string>(v) : std::nullopt);
    }
    setenv("HOME", (root_ / "home").c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    unsetenv("TOLVAN_MACHINE_CFG");
  }
  void TearDown() override {
    // Some tests move into root_. Leaving it before it is deleted matters because current_path()
    // in the next SetUp would throw from a removed folder.
    fs::current_path(old_cwd_);
    for (const auto& [var, value] : saved_) {
      if (value) {
        setenv(var.c_str(), value->c_str(), 1);
      } else {
        unsetenv(var.c_str());
      }
    }
    fs::remove_all(root_);
  }
  MachineFile Parse(const std::string& text, std::vector<ConfigError>& errors) {
    return host::ParseMachineConfig(text, root_ / "machine.cfg", errors);
  }
  fs::path root_, old_cwd_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(MachineConfigTest, ReadsEveryKey) {
  std::vector<ConfigError> errors;
  // Each COM port is given twice and the later line has to win. com4.listen comes while com4 is
  // still an exec line, so whether listen fits the port's kind can be judged only once the whole
  // text has been read.
  const MachineFile f = Parse(
      "# a machine\n"
      "com1 = none\n"
      "COM2 = serial:/dev/ttyUSB0   # the real modem\n"
      "com3 = telnet:bbs.example.org:2323\n"
      "com4=exec:sz -vv file#1\n"
      "line_speedup = 16\n"
      "drive_d = dl\n"
      "drive_e = ~/files\n"
      "drive_c = none\n"
      "lpt1 = file:printout.txt\n"
      "lpt2 = pipe:lpr -P office\n"
      "lpt3 = none\n"
      "phonebook = phones.txt\n"
      "program.QSCROLL.EXE = ./viewer\n"
      "program.less = sh\n"
      "speaker = WAV:dl/tune.wav\n"
      "com4.listen = 0.0.0.0:6400\n"  // the modem's, set before the line below
      "com4 = modem\n"
      "com1 = ssh:sysop@bbs.example.org:2222\n"
      "com3.listen = 2323\n"
      "com3 = modem\n"
      "com2 = rlogin:guest@bbs.example.org\n",
      errors);
  ASSERT_TRUE(errors.empty()) << errors[0].message;
  EXPECT_EQ(f.com[0].kind, "ssh");
  EXPECT_EQ(f.com[0].argument, "sysop@bbs.example.org:2222");
  EXPECT_EQ(f.com[1].kind, "rlogin");
  EXPECT_EQ(f.com[1].argument, "guest@bbs.example.org");
  EXPECT_EQ(f.com[2].kind, "modem");
  ASSERT_TRUE(f.com[2].listen);
  // com3.listen gives only a port, so the address becomes loopback; listening on all addresses has
  // to be written out, as com4 does with 0.0.0.0.
  EXPECT_EQ(f.com[2].listen->host, "127.0.0.1");
  EXPECT_EQ(f.com[2].listen->port, 2323);
  EXPECT_EQ(f.com[3].listen->host, "0.0.0.0");
  EXPECT_EQ(f.com[3].listen->port, 6400);
  EXPECT_FALSE(f.com[0].listen);

  // In f the later lines have replaced these two values, so the serial and exec forms are parsed
  // again by themselves.
  const MachineFile first = Parse("COM2 = serial:/dev/ttyUSB0\ncom4=exec:sz -vv file#1\n", errors);
  EXPECT_EQ(first.com[1].kind, "serial");
  EXPECT_EQ(first.com[1].argument, "/dev/ttyUSB0");
  EXPECT_EQ(first.com[3].argument, "sz -vv file#1");  // "#" without a blank before it stays
  EXPECT_EQ(f.line_speedup, 16u);
  // Drives are indexed by letter from A = 0, so D is 3 and E is 4.
  EXPECT_EQ(*f.drives[3], root_ / "dl");
  EXPECT_EQ(*f.drives[4], root_ / "home" / "files");
  // "none" is stored as a present but empty path. That differs from a drive not mentioned, such as
  // A below, which has no value and so leaves MachineFromFile free to use its default.
  EXPECT_EQ(*f.drives[2], fs::path());
  EXPECT_FALSE(f.drives[0].has_value());
  EXPECT_EQ(f.lpt[0].kind, pc::PrinterConfig::Kind::kFile);
  // A file target is resolved against the folder of machine.cfg, while a pipe command stays as
  // written.
  EXPECT_EQ(f.lpt[0].target, (root_ / "printout.txt").string());
  EXPECT_EQ(f.lpt[1].kind, pc::PrinterConfig::Kind::kPipe);
  EXPECT_EQ(f.lpt[1].target, "lpr -P office");
  EXPECT_EQ(f.lpt[2].kind, pc::PrinterConfig::Kind::kNone);
  EXPECT_EQ(f.phonebook, root_ / "phones.txt");
  ASSERT_EQ(f.programs.size(), 2u);
  EXPECT_EQ(f.programs[0].first, "QSCROLL.EXE");
  // Path comparison is by element and does not drop ".", so the expected value needs the "./" too.
  // A value with a slash is a path from the file's folder; a bare name such as sh is searched for
  // in PATH, so only its last part is known here.
  EXPECT_EQ(f.programs[0].second, root_ / "./viewer");
  EXPECT_EQ(f.programs[1].first, "LESS");
  EXPECT_EQ(f.programs[1].second.filename(), "sh");
  EXPECT_EQ(f.source, root_ / "machine.cfg");
  EXPECT_EQ(f.speaker.kind, host::SpeakerSpec::Kind::kWav);
  EXPECT_EQ(f.speaker.wav, root_ / "dl" / "tune.wav");
  EXPECT_EQ(f.speaker.where, (root_ / "machine.cfg").string() + ":16");
  // The empty text checks the default, and "Bell" checks that case does not matter.
  for (const auto& [text, kind] : {std::pair{"", host::SpeakerSpec::Kind::kAudio},
                                   {"speaker = audio", host::SpeakerSpec::Kind::kAudio},
                                   {"speaker = Bell", host::SpeakerSpec::Kind::kBell},
                                   {"speaker = off", host::SpeakerSpec::Kind::kOff}}) {
    EXPECT_EQ(Parse(text, errors).speaker.kind, kind) << text;
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(MachineConfigTest, WindowKeys) {
  std::vector<ConfigError> errors;
  MachineFile f = Parse("", errors);
  EXPECT_FALSE(f.window);
  EXPECT_TRUE(f.font_path.empty());
  EXPECT_EQ(f.cell_width, 8);
  EXPECT_EQ(f.window_scale, 2);
  // A font of 8-line glyphs, given relative to the file.
  std::string psf("\x36\x04\x00\x08", 4);
  // The PSF1 header above needs its explicit length of 4, since a plain C string would end at the
  // zero mode byte. Mode 0 means 256 glyphs and the last byte gives 8 bytes for each, so 256 * 8 =
  // 2048 bytes of bitmap must follow.
  psf += std::string(256 * 8, '\x18');
  std::ofstream(root_ / "small.psf", std::ios::binary) << psf;
  f = Parse("frontend = Window\nfont = small.psf\ncell_width = 9\nwindow_scale = 3\n", errors);
  ASSERT_TRUE(errors.empty()) << errors[0].message;
  EXPECT_TRUE(f.window);
  EXPECT_EQ(f.font_path, root_ / "small.psf");
  // The font file is loaded while parsing, so the height already comes from its header.
  EXPECT_EQ(f.font.height, 8);
  EXPECT_EQ(f.cell_width, 9);
  EXPECT_EQ(f.window_scale, 3);
  f = Parse("frontend = window\nfrontend = terminal\n", errors);
  EXPECT_FALSE(f.window);
}

TEST_F(MachineConfigTest, BadLinesNameFileAndLine) {
  // The message is what follows the path of machine.cfg, and it may stop early because only the
  // start is compared.
  struct Case {
    const char* text;
    const char* message;
  };
  const std::string cfg = (root_ / "machine.cfg").string();
  const Case cases[] = {
      {"coom1 = modem", ":1: unknown key 'coom1'"},
      {"\n\ncom1 modem", ":3: missing '=' in 'com1 modem'"},
      {"com2 = fax", ":1: com2: bad line 'fax' (modem, serial:DEVICE, tcp:HOST:PORT, "
                     "telnet:HOST:PORT, ssh:[USER@]HOST[:PORT], rlogin:USER@HOST[:PORT], exec:COMMAND or none)"},
      {"com1 = ssh:", ":1: com1: bad address '' ([USER@]HOST[:PORT], port 1..65535)"},
      {"com1 = ssh:a b@host:0", ":1: com1: bad address 'a b@host:0'"},
      {"com1 = rlogin:bbs.example.org", ":1: com1: bad address 'bbs.example.org' (USER@HOST[:PORT], port 1..65535)"},
      {"com1.listen = 99999", ":1: com1.listen: bad address '99999' ([ADDRESS:]PORT, port 1..65535)"},
      {"com1.listen = localhost", ":1: com1.listen: bad address 'localhost'"},
      {"com2.listen = 2323\ncom2 = tcp:host:23",
       ":1: com2.listen: only the virtual modem answers calls (com2 = modem), not tcp"},
      {"com2.listen = 2323", ":1: com2.listen: only the virtual modem answers calls (com2 = modem), not none"},
      {"com1 = tcp:localhost", ":1: com1: bad address 'localhost' (HOST:PORT, port 1..65535)"},
      {"com1 = telnet:host:99999", ":1: com1: bad address 'host:99999' (HOST:PORT, port 1..65535)"},
      {"com1 = serial:", ":1: com1: bad line 'serial:'"},
      {"com1 = exec:", ":1: com1: bad line 'exec:'"},
      {"line_speedup = 0", ":1: line_speedup: bad line_speedup '0' (a whole number 1..1000000)"},
      {"line_speedup = fast", ":1: line_speedup: bad line_speedup 'fast'"},
      {"drive_q = /no/such/folder", ":1: drive_q: no folder '/no/such/folder'"},
      {"drive_ab = dl", ":1: unknown key 'drive_ab'"},
      {"lpt1 = printer", ":1: lpt1: bad printer 'printer' (file:PATH, pipe:COMMAND or none)"},
      {"lpt4 = none", ":1: unknown key 'lpt4'"},
      {"phonebook = nobook.txt", ":1: phonebook: no phone book file '"},
      {"program.QS = /no/such/qs", ":1: program.qs: '/no/such/qs' is not an executable file"},
      {"program.QS = no-such-program-here", ":1: program.qs: no program 'no-such-program-here' in PATH"},
      {"program. = /bin/sh", ":1: program.: program. needs a DOS program name"},
      {"frontend = x11", ":1: frontend: bad frontend 'x11' (terminal or window)"},
      {"font = nofont.psf", ":1: font: /"},  // the path, then the reason
      {"font = phones.txt", ":1: font: /"},
      {"cell_width = 10", ":1: cell_width: bad cell_width '10' (8 or 9)"},
      {"window_scale = 0", ":1: window_scale: bad window_scale '0' (a whole number 1..16)"},
      {"window_scale = 2.5", ":1: window_scale: bad window_scale '2.5'"},
      // What the file says is quoted with its control characters made visible.
      {"bogus\x1b[2J\x1b[1;1HFAKE PROMPT\x1b]0;PWNED\x07",
       ":1: missing '=' in 'bogus\\x1b[2J\\x1b[1;1HFAKE PROMPT\\x1b]0;PWNED\\x07'"},
      {"com1 = fax\x9b" "2J\xC2\x9b" "2J", ":1: com1: bad line 'fax\\x9b2J\\x9b2J'"},
      {"speaker = loud", ":1: speaker: bad value 'loud' (audio, bell, off or wav:PATH)"},
      {"speaker = wav:", ":1: speaker: bad value 'wav:' (audio, bell, off or wav:PATH)"},
      {"speaker = wav:/no/such/folder/x.wav", ":1: speaker: no folder '/no/such/folder' for the recording"},
      {"speaker = wav:dl", ":1: speaker: '"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<ConfigError> errors;
    Parse(c.text, errors);
    // Exactly one error is wanted, so a bad line must not set off further messages. Stopping here
    // also keeps errors[0] valid below.
    ASSERT_EQ(errors.size(), 1u);
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(errors[0].message.rfind(cfg + c.message, 0), 0u) << errors[0].message;
  }
  std::vector<ConfigError> font_errors;
  // The table could check font messages only up to the first slash, because root_ is not known
  // until run time. Here the full text is compared.
  Parse("font = phones.txt", font_errors);
  ASSERT_EQ(font_errors.size(), 1u);
  EXPECT_EQ(font_errors[0].message, cfg + ":1: font: " + (root_ / "phones.txt").string() + ": not a PSF font");
  // All bad lines are reported; the good ones still count.
  std::vector<ConfigError> errors;
  const MachineFile f = Parse("coom1 = modem\nline_speedup = 4\nlpt9 = none\n", errors);
  EXPECT_EQ(errors.size(), 2u);
  EXPECT_EQ(f.line_speedup, 4u);
}

// Each step adds a file that outranks those already there, and line_speedup tells which one was
// read: 1 for no file, 2 for ~/.config, 3 for XDG_CONFIG_HOME, 4 for the current folder and 5 for
// TOLVAN_MACHINE_CFG. The lower files stay in place, so the order of the steps is what proves the
// ranking.
TEST_F(MachineConfigTest, LookupOrder) {
  auto write = [](const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
  };
  std::vector<ConfigError> errors;
  fs::current_path(root_ / "dl");
  EXPECT_EQ(host::LoadMachineConfig(errors).line_speedup, 1u);  // none anywhere: defaults
  EXPECT_EQ(host::LoadMachineConfig(errors).com[0].kind, "modem");
  EXPECT_TRUE(host::LoadMachineConfig(errors).source.empty());

  write(root_ / "home" / ".config" / "tolvan" / "machine.cfg", "line_speedup = 2\n");
  EXPECT_EQ(host::LoadMachineConfig(errors).line_speedup, 2u);
  write(root_ / "xdg" / "tolvan" / "machine.cfg", "line_speedup = 3\n");
  setenv("XDG_CONFIG_HOME", (root_ / "xdg").c_str(), 1);
  EXPECT_EQ(host::LoadMachineConfig(errors).line_speedup, 3u);
  write(root_ / "dl" / "machine.cfg", "line_speedup = 4\n");
  const MachineFile here = host::LoadMachineConfig(errors);
  EXPECT_EQ(here.line_speedup, 4u);
  EXPECT_EQ(here.source, root_ / "dl" / "machine.cfg");  // absolute, for child programs
  // A TOLVAN folder other than the current one has its own machine.cfg.
  write(root_ / "other" / "machine.cfg", "line_speedup = 6\n");
  EXPECT_EQ(host::LoadMachineConfig(errors, root_ / "other").line_speedup, 6u);
  // The folder argument takes the place of the current folder. There is no machine.cfg directly in
  // home, so the search goes on to the XDG file with 3 and does not use the 4 in dl.
  EXPECT_EQ(host::LoadMachineConfig(errors, root_ / "home").line_speedup, 3u);
  write(root_ / "named.cfg", "line_speedup = 5\n");
  setenv("TOLVAN_MACHINE_CFG", (root_ / "named.cfg").c_str(), 1);
  EXPECT_EQ(host::LoadMachineConfig(errors).line_speedup, 5u);
  EXPECT_TRUE(errors.empty());

  // A file named by the variable must be readable. The lookup reports an error even though
  // dl/machine.cfg is still there to be found.
  setenv("TOLVAN_MACHINE_CFG", (root_ / "gone.cfg").c_str(), 1);
  host::LoadMachineConfig(errors);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].message.find("gone.cfg: cannot read the machine configuration named by "
                                   "TOLVAN_MACHINE_CFG"),
            std::string::npos)
      << errors[0].message;

  // Messages name the file as it was found.
  unsetenv("TOLVAN_MACHINE_CFG");
  write(root_ / "dl" / "machine.cfg", "\ncoom1 = modem\n");
  errors.clear();
  host::LoadMachineConfig(errors);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].message, "machine.cfg:2: unknown key 'coom1'");
}

TEST_F(MachineConfigTest, PhoneBookIsTheNamedFileElseOneInTheFolder) {
  std::vector<ConfigError> errors;
  const MachineFile none = host::ParseMachineConfig("com1 = modem\n", root_ / "machine.cfg", errors);
  // No phonebook.txt exists in dl, so the path is returned without a check that the file is there.
  EXPECT_EQ(host::PhoneBookPath(none, root_ / "dl"), root_ / "dl" / "phonebook.txt");
  const MachineFile named = host::ParseMachineConfig("phonebook = phones.txt\n", root_ / "machine.cfg", errors);
  // A named book was already resolved against the folder of machine.cfg, so the folder argument
  // has no effect.
  EXPECT_EQ(host::PhoneBookPath(named, root_ / "dl"), root_ / "phones.txt");
  EXPECT_TRUE(errors.empty());
}

TEST_F(MachineConfigTest, MachineTakesDefaultsAndOverrides) {
  std::vector<ConfigError> errors;
  MachineFile f = Parse("", errors);
  const fs::path prog = root_ / "bin";
  // The bin folder is not created in this test, so the default program paths are filled in without
  // looking for the files.
  pc::MachineConfig m = host::MachineFromFile(f, prog, {});
  EXPECT_EQ(m.drives[0], prog);
  EXPECT_EQ(m.drives[2], root_ / "home" / ".local" / "share" / "tolvan" / "c");
  // Building the machine has an effect on disk: the default C drive gets its TOLVAN folder. It
  // lies under HOME here because XDG_DATA_HOME is unset.
  EXPECT_TRUE(fs::is_directory(m.drives[2] / "TOLVAN"));
  EXPECT_EQ(m.drives['H' - 'A'], root_ / "home");
  EXPECT_TRUE(m.drives[3].empty());
  EXPECT_EQ(m.program_dir, prog);
  // The lambda holds m by reference, so after m is assigned again below it searches the new
  // machine. It returns the first match, so an override has to replace the default entry or stand
  // before it.
  auto program = [&m](const std::string& name) {
    for (const auto& [key, exe] : m.programs) {
      if (key == name) return exe;
    }
    return fs::path();
  };
  EXPECT_EQ(program("QS.EXE"), prog / "qs");
  EXPECT_EQ(program("QSCROLL.EXE"), prog / "qs");
  EXPECT_EQ(program("TOLVAN"), prog / "tolvan");
  EXPECT_EQ(program("INSTALL.EXE"), prog / "tolvan-install");

  f = Parse("drive_a = dl\ndrive_c = none\nprogram.qscroll.exe = ./viewer\nline_speedup = 8\n", errors);
  ASSERT_TRUE(errors.empty());
  m = host::MachineFromFile(f, prog, {});
  EXPECT_EQ(m.drives[0], root_ / "dl");
  // An explicit "none" leaves C without a folder instead of falling back to the default one.
  EXPECT_TRUE(m.drives[2].empty());
  EXPECT_EQ(program("QSCROLL.EXE"), root_ / "./viewer");
  EXPECT_EQ(program("QS.EXE"), prog / "qs");
  EXPECT_EQ(m.line_speedup, 8u);
}

TEST_F(MachineConfigTest, DefaultDrivesKeepDownloadsApartFromTheFolderTolvanRunsIn) {
  const fs::path prog = root_ / "bin";
  fs::create_directories(prog);
  std::ofstream(prog / "qs") << "#!/bin/sh\n";
  std::ofstream(prog / "mainmenu.hlp") << "help\n";
  // Only the folder is made. The machine.cfg in it must count as the host's own even before it
  // exists.
  fs::create_directories(root_ / "home" / ".config" / "tolvan");
  // scripts/run-tolvan's ~/tolvan, a folder of the user's, and the home folder itself.
  for (const fs::path& start : {root_ / "home" / "tolvan", root_ / "home" / "bbs", root_ / "home"}) {
    SCOPED_TRACE(start.string());
    fs::create_directories(start);
    fs::current_path(start);
    std::vector<ConfigError> errors;
    // HostPath and IsOwnFile take no machine and work on the one installed here, so this must come
    // before them.
    pc::ResetMachine(host::MachineFromFile(Parse("phonebook = phones.txt\n", errors), prog, {prog}));
    fs::path downloads;
    ASSERT_EQ(pc::dos::HostPath("C:\\TOLVAN", downloads), 0);
    EXPECT_TRUE(fs::is_directory(downloads));
    // equivalent() compares the actual folders and not their spelling, so a link back to the start
    // folder would be noticed too.
    EXPECT_FALSE(fs::equivalent(downloads, start));
    // What the host itself reads is never a download's.
    for (const char* own : {"MACHINE.CFG", "H:\\.CONFIG\\TOLVAN\\MACHINE.CFG", "A:\\QS", "A:\\MAINMENU.HLP"})
      EXPECT_TRUE(pc::dos::IsOwnFile(own)) << own;
    // The name alone does not make a file the host's own; the same name in the download folder is
    // an ordinary file.
    EXPECT_FALSE(pc::dos::IsOwnFile("C:\\TOLVAN\\MACHINE.CFG"));
  }
  fs::current_path(root_);
  // Once the loop is done, the drives of the last start folder must not stay in force for what
  // follows.
  pc::ResetMachine();
  std::vector<ConfigError> errors;
  // Files the host writes, the recording and the printer output, count as its own just like the
  // phone book it reads, and neither of them exists yet.
  const pc::MachineConfig m = host::MachineFromFile(
      Parse("phonebook = phones.txt\nspeaker = wav:tune.wav\nlpt2 = file:print.txt\n", errors), prog, {prog});
  for (const char* name : {"phones.txt", "tune.wav", "print.txt"})
    EXPECT_NE(std::find(m.own_files.begin(), m.own_files.end(), root_ / name), m.own_files.end()) << name;
  // Without a phonebook key, the one the modem would read, there or not yet.
  const pc::MachineConfig plain = host::MachineFromFile(Parse("", errors), prog, {prog});
  EXPECT_NE(std::find(plain.own_files.begin(), plain.own_files.end(), root_ / "phonebook.txt"),
            plain.own_files.end());
}

TEST(MachineConfig, ProgramDirIsTheRunningProgramsFolder) {
  // The running program is this test binary, so the check depends on it being built under the name
  // host_tests.
  EXPECT_TRUE(fs::exists(host::ProgramDir() / "host_tests"));
}

}  // namespace
