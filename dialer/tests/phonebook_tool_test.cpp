// tolvan-phonebook as a user runs it: the real program on a TOLVAN folder
// in a temporary folder, its output and the files it leaves.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialer/dial_entry.h"
#include "host/modem_phonebook.h"

namespace dialer {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty string,
// so a missing file shows up as a failed comparison in the caller.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces what the file held. The stream is a temporary, so it is flushed and closed when the
// statement ends and a program started next sees the whole text.
void WriteFile(const fs::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The object's own bytes are the file format, so a directory file can be built from records and
// compared with them byte for byte.
std::string Record(const DialEntry& e) { return std::string(reinterpret_cast<const char*>(&e), sizeof e); }

// The names and numbers of a directory file, one "name|number|speed" a record.
std::vector<std::string> Records(const fs::path& path) {
  const std::string bytes = ReadFile(path);
  std::vector<std::string> out;
  // A tail shorter than a record is left out: 100 bytes would give one record, since the second
  // would end at 122.
  for (size_t at = 0; at + kDialEntrySize <= bytes.size(); at += kDialEntrySize) {
    DialEntry e{};
    std::memcpy(&e, bytes.data() + at, kDialEntrySize);
    out.push_back(e.Name.str() + "|" + e.Number.str() + "|" + std::to_string(e.Baud.get()));
  }
  return out;
}

// The lines of a file holding text.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // The line end is dropped; a last line without one still counts, and a final line end adds no
  // empty line.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

const char* const kList =
    "; a list as BBS guides publish them\n"
    "[Vertrauen]\n"
    "\tConnectionType=Telnet\n"
    "\tAddress=vert.synchro.net\n"
    "\tPort=23\n"
    "[The Long Address Board]\n"
    "\tConnectionType=Telnet\n"
    "\tAddress=a-rather-long-host.example.org\n"
    "\tPort=2323\n"
    "[Raw Feed]\n"
    "\tConnectionType=Raw\n"
    "\tAddress=raw-feed.example.org\n"
    "\tPort=6000\n"
    "[Raw Without Port]\n"
    "\tConnectionType=Raw\n"
    "\tAddress=127.0.0.1\n"
    "[Secure Board]\n"
    "\tConnectionType=SSH\n"
    "\tAddress=bbs.example.org\n"
    "\tUsername=sysop\n"
    "[Door Game]\n"
    "\tConnectionType=RLogin\n"
    "\tAddress=door.example.org\n"
    "\tUsername=guest\n"
    "[Vertrauen Again]\n"
    "\tConnectionType=Telnet\n"
    "\tAddress=VERT.synchro.net\n"
    "[Old Board]\n"
    "\tConnectionType=Modem\n"
    "\tAddress=555-0199\n"
    "[Known Already]\n"
    "\tAddress=known.example\n"
    "\tPort=2300\n";

// Gives each test a new temporary folder and runs the tool there through the shell. Tests put
// files in dir_, call Run and then look at its exit code, out_, err_ and the files left behind.
class PhonebookTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the folder's name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/tolvan-phonebook-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // The environment variable, when set, takes precedence over the folder compiled in.
    const char* bin = std::getenv("TOLVAN_BIN_DIR");
    program_ = fs::path(bin != nullptr ? bin : TOLVAN_BINARY_DIR "/bin") / "tolvan-phonebook";
    ASSERT_TRUE(fs::exists(program_)) << program_;
    // No machine.cfg of the user's own may come in.
    setenv("XDG_CONFIG_HOME", (dir_ / "no-config").c_str(), 1);
    // The tool inherits this process's environment, so the settings made here reach it through
    // std::system.
    unsetenv("TOLVAN_MACHINE_CFG");
  }
  void TearDown() override {
    // The unwritable-folder test sets the immutable flag, and with it on nothing in the folder
    // could be deleted. For the other tests the command changes nothing, and its result is
    // ignored.
    std::system(("chattr -i " + dir_.string() + " 2>/dev/null").c_str());
    fs::remove_all(dir_);
  }

  // Runs the program with arguments (quoted words); fills out_ and err_.
  int Run(const std::string& arguments) {
    // The arguments go to the shell unchanged, so callers put quotes round the paths. Both outputs
    // land in hidden files in dir_, which are read and removed again below so that they never show
    // up in a Snapshot.
    const std::string command = "'" + program_.string() + "' " + arguments + " >'" + (dir_ / ".out").string() +
                                "' 2>'" + (dir_ / ".err").string() + "'";
    const int status = std::system(command.c_str());
    out_ = ReadFile(dir_ / ".out");
    err_ = ReadFile(dir_ / ".err");
    fs::remove(dir_ / ".out");
    fs::remove(dir_ / ".err");
    // -1 matches none of the exit codes the tests expect, so a run that did not end normally fails
    // the comparison.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The folder's files and their contents, the program's own output aside.
  std::string Snapshot(const fs::path& folder) {
    // Looks at regular files directly in the folder; subfolders are not entered. Names are
    // included with the contents, so a file added, removed or renamed makes a difference even when
    // it is empty.
    std::string all;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.is_regular_file()) all += entry.path().filename().string() + "\n" + ReadFile(entry.path()) + "\n";
    return all;
  }

  fs::path dir_, program_;
  // What the latest Run wrote; the next Run replaces both.
  std::string out_, err_;
};

TEST_F(PhonebookTool, ImportAddsEachSystemOnceAndKeepsTheRecordsThere) {
  const std::string existing = Record(MakeEntry("My Own Board", "known.example:2300", 9600));
  WriteFile(dir_ / "SALEDIAL.DBF", existing);  // found as DOS would find it
  WriteFile(dir_ / "syncterm.lst", kList);
  ASSERT_EQ(Run("--dir '" + dir_.string() + "' import '" + (dir_ / "syncterm.lst").string() + "'"), 0) << err_;

  // A telnet host that fits the record stays as its address. The 30-character host is too long for
  // the 20-character number field and gets a made-up number instead. So do the raw, SSH and RLogin
  // systems, even bbs.example.org with its 15 characters: a record has no field for the kind or
  // the user. The modem entry keeps its own phone number.
  const std::vector<std::string> expected = {
      "My Own Board|known.example:2300|9600",
      "Vertrauen|vert.synchro.net|115200",
      "The Long Address Board|555-1001|115200",
      "Raw Feed|555-1002|115200",
      "Secure Board|555-1003|115200",
      "Door Game|555-1004|115200",
      "Old Board|555-0199|115200",
  };
  EXPECT_EQ(Records(dir_ / "SALEDIAL.DBF"), expected);
  // The old record must survive byte for byte, which the text form above would not show for
  // parity, data bits, stop bits and clicker.
  EXPECT_EQ(ReadFile(dir_ / "SALEDIAL.DBF").substr(0, kDialEntrySize), existing);
  // No second directory may appear under the lower-case name. Where the file system ignores case
  // both names exist but lead to the same file, which is accepted.
  EXPECT_FALSE(fs::exists(dir_ / "saledial.dbf") && !fs::equivalent(dir_ / "saledial.dbf", dir_ / "SALEDIAL.DBF"));

  // Ports the list leaves out are filled in: 22 for SSH and 513 for RLogin. The user follows the
  // kind.
  const std::vector<std::string> book = {
      "# The virtual modem's phone book: number = host:port kind [user]",
      "555-1001 = a-rather-long-host.example.org:2323 telnet  # The Long Address Board",
      "555-1002 = raw-feed.example.org:6000 raw  # Raw Feed",
      "555-1003 = bbs.example.org:22 ssh sysop  # Secure Board",
      "555-1004 = door.example.org:513 rlogin guest  # Door Game",
  };
  EXPECT_EQ(Lines(ReadFile(dir_ / "phonebook.txt")), book);

  const std::string list = (dir_ / "syncterm.lst").string();
  // The messages are looked for one by one, so their order in the output is not checked. The added
  // "\n" makes sure that nothing follows the expected text on its line.
  for (const std::string& said : {
           list + ":2: added 'Vertrauen' as vert.synchro.net",
           list + ":6: added 'The Long Address Board' as 555-1001 (phone book: 555-1001 = "
                  "a-rather-long-host.example.org:2323 telnet)",
           list + ":14: skipped 'Raw Without Port': a raw entry needs a port",
           list + ":25: skipped 'Vertrauen Again': listed twice (first at line 2)",
           list + ":31: skipped 'Known Already': already in the directory as 'My Own Board'",
           list + ":17: added 'Secure Board' as 555-1003 (phone book: 555-1003 = bbs.example.org:22 ssh sysop)",
       })
    EXPECT_NE(out_.find(said + "\n"), std::string::npos) << said << "\n--- output:\n" << out_;
  EXPECT_NE(out_.find("6 added, 3 skipped"), std::string::npos) << out_;

  // The same list again: nothing new, not a byte changed.
  const std::string before = Snapshot(dir_);
  ASSERT_EQ(Run("--dir '" + dir_.string() + "' import '" + list + "'"), 0) << err_;
  // The six systems added before now count as known, and the three skipped before are skipped
  // again.
  EXPECT_NE(out_.find("0 added, 9 skipped"), std::string::npos) << out_;
  EXPECT_EQ(Snapshot(dir_), before);

  // list shows the records and where their phone-book numbers lead.
  ASSERT_EQ(Run("--dir '" + dir_.string() + "' list"), 0) << err_;
  const std::vector<std::string> shown = Lines(out_);
  // One line for each record, with no heading or total.
  ASSERT_EQ(shown.size(), expected.size());
  EXPECT_EQ(shown[0], "   1: My Own Board                    known.example:2300    9600  N-8-1 C/CR");
  EXPECT_EQ(shown[3], "   4: Raw Feed                        555-1002              115200  N-8-1 C/CR  = "
                      "raw-feed.example.org:6000 raw");
}

TEST_F(PhonebookTool, ALineItCannotReadLeavesTheFolderAsItWas) {
  WriteFile(dir_ / "saledial.dbf", Record(MakeEntry("Mine", "mine.example.org")));
  WriteFile(dir_ / "phonebook.txt", "5550000 = 127.0.0.1:2323 raw");  // no line end at the end
  WriteFile(dir_ / "good.lst", kList);
  WriteFile(dir_ / "bad.lst", "[Fine]\nAddress=fine.example.org\n[Broken\nAddress=x.example.org\n");
  const std::string before = Snapshot(dir_);
  // Every file is read before anything is written: the good one adds nothing either.
  EXPECT_EQ(Run("--dir '" + dir_.string() + "' import '" + (dir_ / "good.lst").string() + "' '" +
                (dir_ / "bad.lst").string() + "'"),
            1);
  EXPECT_NE(err_.find((dir_ / "bad.lst").string() + ":3: cannot read the section name in '[Broken'"),
            std::string::npos)
      << err_;
  EXPECT_NE(err_.find("nothing was imported"), std::string::npos) << err_;
  // Neither the half-read list nor the good one given before it may leave a trace in the directory
  // or the phone book.
  EXPECT_EQ(Snapshot(dir_), before);

  // A file that is no list at all, and one that is not there.
  WriteFile(dir_ / "notes.txt", "Dear sysop,\nplease add me.\n");
  EXPECT_EQ(Run("--dir '" + dir_.string() + "' import '" + (dir_ / "notes.txt").string() + "'"), 1);
  EXPECT_NE(err_.find("notes.txt:1: neither a syncterm.lst"), std::string::npos) << err_;
  EXPECT_EQ(Run("--dir '" + dir_.string() + "' import '" + (dir_ / "missing.lst").string() + "'"), 1);
  EXPECT_NE(err_.find("missing.lst: No such file or directory"), std::string::npos) << err_;
  // This file was not there when the snapshot was taken, so it has to go before the comparison.
  fs::remove(dir_ / "notes.txt");
  EXPECT_EQ(Snapshot(dir_), before);

  // The phone book's last line had no line end: the new lines start on their own.
  ASSERT_EQ(Run("--dir '" + dir_.string() + "' import '" + (dir_ / "good.lst").string() + "'"), 0) << err_;
  const std::vector<std::string> book = Lines(ReadFile(dir_ / "phonebook.txt"));
  ASSERT_GE(book.size(), 2u);
  // Without a line end put in first, the new entry would be joined to this one as "raw555-1001 =
  // ...".
  EXPECT_EQ(book[0], "5550000 = 127.0.0.1:2323 raw");
  EXPECT_EQ(book[1], "555-1001 = a-rather-long-host.example.org:2323 telnet  # The Long Address Board");
}

TEST_F(PhonebookTool, AFolderThatCannotBeWrittenIsReportedAndLeftAsItWas) {
  WriteFile(dir_ / "saledial.dbf", Record(MakeEntry("Mine", "mine.example.org")));
  const fs::path list = dir_ / "syncterm.lst";
  WriteFile(list, kList);
  const std::string before = Snapshot(dir_);
  // The program's output goes to a folder of its own.
  const fs::path out = dir_ / "out";
  // Run cannot be used here, because it creates its output files in dir_ itself. The flag stops
  // new names in dir_ but not in this subfolder, which must therefore exist before the flag is
  // set.
  fs::create_directory(out);
  // Setting the flag needs both the privilege and a file system that supports it, so the test is
  // skipped where either is lacking. Plain permission bits would not do, since they do not stop
  // root.
  if (std::system(("chattr +i '" + dir_.string() + "' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "chattr cannot make the folder unwritable here";
  const std::string command = "'" + program_.string() + "' --dir '" + dir_.string() + "' import '" +
                              list.string() + "' 2>'" + (out / "err").string() + "' >/dev/null";
  const int status = std::system(command.c_str());
  // The flag comes off before anything is checked, so the folder can be cleaned up whatever the
  // result.
  std::system(("chattr -i '" + dir_.string() + "'").c_str());
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
  err_ = ReadFile(out / "err");
  fs::remove_all(out);
  EXPECT_NE(err_.find("phonebook.txt: Operation not permitted"), std::string::npos) << err_;
  EXPECT_NE(err_.find("nothing was imported"), std::string::npos) << err_;
  // The failure is reported for the phone book, and the directory file must be unchanged as well:
  // a record with a made-up number would lead nowhere without its phone-book line.
  EXPECT_EQ(Snapshot(dir_), before);
}

TEST_F(PhonebookTool, ExportGivesBackWhatImportRead) {
  WriteFile(dir_ / "syncterm.lst", kList);
  ASSERT_EQ(Run("--dir '" + dir_.string() + "' import '" + (dir_ / "syncterm.lst").string() + "'"), 0) << err_;
  ASSERT_EQ(Run("--dir '" + dir_.string() + "' export"), 0) << err_;
  // Without --format the export is in the syncterm form.
  const std::string syncterm = out_;
  // The record holds just 555-1001; the address and port come back through the phone book.
  EXPECT_NE(syncterm.find("[The Long Address Board]\nConnectionType=Telnet\n"
                          "Address=a-rather-long-host.example.org\nPort=2323\n"),
            std::string::npos)
      << syncterm;
  EXPECT_NE(syncterm.find("[Raw Feed]\nConnectionType=Raw\nAddress=raw-feed.example.org\nPort=6000\n"),
            std::string::npos);
  EXPECT_NE(syncterm.find("[Old Board]\nConnectionType=Modem\nAddress=555-0199\n"), std::string::npos);
  // The list gave no port for this board, yet the export names 22, the one written to the phone
  // book on import.
  EXPECT_NE(syncterm.find("[Secure Board]\nConnectionType=SSH\nAddress=bbs.example.org\nPort=22\n"
                          "Username=sysop\n"),
            std::string::npos)
      << syncterm;

  // Into a fresh folder and out again: the same list, in both forms.
  for (const char* format : {"syncterm", "csv"}) {
    SCOPED_TRACE(format);
    ASSERT_EQ(Run("--dir '" + dir_.string() + "' export --format " + format), 0) << err_;
    const std::string exported = out_;
    const fs::path copy = dir_ / (std::string("copy-") + format);
    fs::create_directory(copy);
    WriteFile(copy / "list", exported);
    ASSERT_EQ(Run("--dir '" + copy.string() + "' import '" + (copy / "list").string() + "'"), 0) << err_;
    ASSERT_EQ(Run("--dir '" + copy.string() + "' export --format " + format), 0) << err_;
    // The second export must equal the first, so nothing is lost or added on a full trip.
    std::string expected_list = exported;
    auto expected_records = Records(dir_ / "saledial.dbf");
    if (std::string(format) == "csv") {
      // The logins travel in the CSV's fifth column.
      EXPECT_EQ(exported.substr(0, exported.find('\n')), "name,address,port,kind,user");
      EXPECT_NE(exported.find("Door Game,door.example.org,513,rlogin,guest\n"), std::string::npos) << exported;
    }
    EXPECT_EQ(out_, expected_list);
    // The made-up numbers match too, because a fresh folder hands them out from 555-1001 in list
    // order.
    EXPECT_EQ(Records(copy / "saledial.dbf"), expected_records);
  }
}

TEST_F(PhonebookTool, ThePhoneBookIsTheOneMachineCfgNames) {
  WriteFile(dir_ / "numbers.txt", "# mine\n");
  // The name is relative, and the tool is not started from dir_, so it has to be looked up in the
  // folder given with --dir.
  const std::string cfg = "com1 = modem\nphonebook = numbers.txt\n";
  WriteFile(dir_ / "machine.cfg", cfg);
  WriteFile(dir_ / "syncterm.lst", kList);
  ASSERT_EQ(Run("--dir '" + dir_.string() + "' import '" + (dir_ / "syncterm.lst").string() + "'"), 0) << err_;
  EXPECT_EQ(ReadFile(dir_ / "machine.cfg"), cfg);
  EXPECT_FALSE(fs::exists(dir_ / "phonebook.txt"));
  const std::vector<std::string> book = Lines(ReadFile(dir_ / "numbers.txt"));
  ASSERT_GE(book.size(), 3u);
  // The existing comment stays on top, and the heading line that a new phone book gets is not
  // added.
  EXPECT_EQ(book[0], "# mine");
  EXPECT_EQ(book[1], "555-1001 = a-rather-long-host.example.org:2323 telnet  # The Long Address Board");
  EXPECT_NE(out_.find("new numbers in " + (dir_ / "numbers.txt").string()), std::string::npos) << out_;

  // A machine.cfg the terminal would not start with stops the tool too.
  WriteFile(dir_ / "machine.cfg", "phonebook = gone.txt\n");
  // Even list, which only shows records, ends with 1 when the phone book named here does not
  // exist.
  EXPECT_EQ(Run("--dir '" + dir_.string() + "' list"), 1);
  EXPECT_NE(err_.find("machine.cfg:1: phonebook: no phone book file"), std::string::npos) << err_;
}

TEST_F(PhonebookTool, ControlCharactersOfARecordReachNoOutputAsSuch) {
  WriteFile(dir_ / "saledial.dbf", Record(MakeEntry("Evil\x1b]0;x\x07\nName", "host\x01.example")));
  ASSERT_EQ(Run("--dir '" + dir_.string() + "' list"), 0) << err_;
  EXPECT_EQ(out_.find('\x1b'), std::string::npos) << out_;
  // ESC, BEL and the line feed each become one '?', while the printable rest of the sequence
  // stays. A raw line feed would also break the export's heading in two.
  EXPECT_NE(out_.find("Evil?]0;x??Name"), std::string::npos) << out_;
  ASSERT_EQ(Run("--dir '" + dir_.string() + "' export"), 0) << err_;
  EXPECT_EQ(Lines(out_)[0], "[Evil?]0;x??Name]");
  EXPECT_EQ(Lines(out_)[2], "Address=host?.example");
}

TEST_F(PhonebookTool, WrongUseAndDamagedFilesAreRefused) {
  struct Case {
    const char* arguments;
    int code;
  } usage[] = {{"", 2}, {"import", 2}, {"export --format xml", 2}, {"list extra", 2}, {"--bogus list", 2}};
  // Wrong usage ends with 2 and the usage text; the bad data and missing folders below end with 1.
  for (const Case& c : usage) {
    EXPECT_EQ(Run(c.arguments), c.code) << c.arguments;
    EXPECT_NE(err_.find("usage: tolvan-phonebook"), std::string::npos) << c.arguments;
  }
  // 100 bytes are one record of 61 and 39 bytes over.
  WriteFile(dir_ / "saledial.dbf", std::string(100, 'x'));
  EXPECT_EQ(Run("--dir '" + dir_.string() + "' list"), 1);
  EXPECT_NE(err_.find("saledial.dbf: 100 bytes is not a whole number of 61-byte records"), std::string::npos)
      << err_;
  EXPECT_EQ(Run("--dir '" + (dir_ / "nowhere").string() + "' list"), 1);
  EXPECT_NE(err_.find("nowhere: not a folder"), std::string::npos) << err_;
}

}  // namespace
}  // namespace dialer
