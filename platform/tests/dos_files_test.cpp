// DOS handles and name services: error codes as DOS gives them, data round
// trips, truncation, file times, executable bits, devices and printers,
// find first/next masks, disk space and country data.
#include <signal.h>
#include <sys/stat.h>

#include "platform/tests/dos_test_support.h"

namespace {

using namespace dostest;
namespace dos = pc::dos;

// Checks the DOS file services against real folders on the host that stand for drives C: and D:.
// SetUp lays out the host files first and then boots the machine, and the tests call the dos
// functions directly, comparing the returned error codes and data with what the host file system
// holds afterwards. Handles, the current folder and the files are shared state within a test, so
// the order of calls matters there. The country test at the end needs no drives and runs without
// the fixture.
class DosFileTest : public DriveFixture {
 protected:
  void SetUp() override {
    DriveFixture::SetUp();
    WriteHostFile(C() / "setup.sls", "0123456789");
    WriteHostFile(C() / "full" / "x.txt", "X");
    fs::create_directory(C() / "empty");
    mkfifo((C() / "pipe").c_str(), 0600);  // no writer: an open that waited would hang here
    WriteHostFile(D() / "d.txt", "D");
    Boot();
  }
  std::string Content(const fs::path& p) { return ReadHostFile(p); }
};

TEST_F(DosFileTest, ErrorCodesAsDosGivesThem) {
  dos::Handle h;
  uint8_t attr;
  uint32_t pos;
  struct Case {
    const char* what;
    uint16_t got;
    uint16_t want;
  };
  // The calls run while the array is being filled, from top to bottom, and the loop below merely
  // compares. They share one tree and one handle variable, which works because each call is
  // expected to fail and so leaves neither a changed file nor an open handle. A new case that
  // succeeds would alter the ground for those after it.
  const Case cases[] = {
      {"open missing file", dos::Open("MISSING.TXT", dos::kRead, h), dos::kErrFileNotFound},
      {"open in missing folder", dos::Open("NODIR\\X.TXT", dos::kRead, h), dos::kErrPathNotFound},
      {"open a folder", dos::Open("FULL", dos::kRead, h), dos::kErrAccessDenied},
      {"open a FIFO", dos::Open("PIPE", dos::kRead, h), dos::kErrAccessDenied},
      {"open a FIFO to write", dos::Open("PIPE", dos::kWrite, h), dos::kErrAccessDenied},
      {"create over a FIFO", dos::Create("PIPE", 0, h), dos::kErrAccessDenied},
      {"open bad access code", dos::Open("SETUP.SLS", 3, h), dos::kErrInvalidAccess},
      {"open wildcard", dos::Open("*.SLS", dos::kRead, h), dos::kErrFileNotFound},
      {"create wildcard", dos::Create("A*.TXT", 0, h), dos::kErrPathNotFound},
      {"create over a folder", dos::Create("FULL", 0, h), dos::kErrAccessDenied},
      {"create in missing folder", dos::Create("NODIR\\X.TXT", 0, h), dos::kErrPathNotFound},
      {"mkdir existing", dos::MkDir("FULL"), dos::kErrFileExists},
      {"mkdir over a file", dos::MkDir("SETUP.SLS"), dos::kErrFileExists},
      {"mkdir in missing folder", dos::MkDir("NODIR\\NEW"), dos::kErrPathNotFound},
      {"rmdir not empty", dos::RmDir("FULL"), dos::kErrAccessDenied},
      {"rmdir missing", dos::RmDir("NOSUCH"), dos::kErrPathNotFound},
      {"rmdir a file", dos::RmDir("SETUP.SLS"), dos::kErrPathNotFound},
      {"rmdir current", dos::RmDir("C:\\"), dos::kErrCurrentDir},
      {"delete missing", dos::Delete("MISSING.TXT"), dos::kErrFileNotFound},
      {"delete a folder", dos::Delete("EMPTY"), dos::kErrAccessDenied},
      {"rename missing", dos::Rename("MISSING.TXT", "NEW.TXT"), dos::kErrFileNotFound},
      {"rename onto existing", dos::Rename("SETUP.SLS", "FULL\\X.TXT"), dos::kErrAccessDenied},
      {"rename across drives", dos::Rename("SETUP.SLS", "D:\\NEW.SLS"), dos::kErrNotSameDevice},
      {"attributes missing", dos::GetAttributes("MISSING.TXT", attr), dos::kErrFileNotFound},
      {"attributes of a root", dos::GetAttributes("C:\\", attr), dos::kErrPathNotFound},
      {"close bad handle", dos::Close(17), dos::kErrInvalidHandle},
      {"seek bad origin", dos::Seek(1, 0, 3, pos), dos::kErrInvalidFunction},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;

  fs::create_directory(C() / "empty" / "inner");
  EXPECT_EQ(dos::ChDir("EMPTY\\INNER"), 0);
  // The folder is empty, so being the current folder is the one reason for the refusal; once the
  // current folder is the root again, the same removal succeeds.
  EXPECT_EQ(dos::RmDir("\\EMPTY\\INNER"), dos::kErrCurrentDir);
  EXPECT_EQ(dos::ChDir("\\"), 0);
  EXPECT_EQ(dos::RmDir("EMPTY\\INNER"), 0);
}

TEST_F(DosFileTest, HandleTableHoldsTwentyAsFilesTwenty) {
  std::vector<dos::Handle> open;
  dos::Handle h;
  // Opening the same file again takes a new handle each time, until the table is full. The failed
  // open ends the loop before its handle value is stored.
  uint16_t err;
  while ((err = dos::Open("SETUP.SLS", dos::kRead, h)) == 0) open.push_back(h);
  EXPECT_EQ(err, dos::kErrTooManyFiles);
  EXPECT_EQ(open.size(), static_cast<size_t>(dos::kMaxHandles - 5));  // 0..4 are taken
  // New handles start right after the five that are taken from the beginning.
  EXPECT_EQ(open.front(), 5);
  for (auto handle : open) EXPECT_EQ(dos::Close(handle), 0);
}

TEST_F(DosFileTest, ReadWriteSeekAndTruncate) {
  dos::Handle h;
  ASSERT_EQ(dos::Open("setup.sls", dos::kReadWrite, h), 0);
  uint32_t pos = 0;
  uint16_t done = 0;
  char buffer[16] = {};
  // The write at offset 4 turns 0123456789 into 0123AB6789 and leaves the length at 10.
  EXPECT_EQ(dos::Seek(h, 4, dos::kSeekSet, pos), 0);
  EXPECT_EQ(dos::Write(h, "AB", 2, done), 0);
  // Three back from the end at 10 is offset 7. The read asks for 16 bytes and gets the 3 that
  // remain, which is a success and not an error.
  EXPECT_EQ(dos::Seek(h, -3, dos::kSeekEnd, pos), 0);
  EXPECT_EQ(pos, 7u);
  EXPECT_EQ(dos::Read(h, buffer, sizeof buffer, done), 0);
  EXPECT_EQ(std::string(buffer, done), "789");
  EXPECT_EQ(dos::Read(h, buffer, sizeof buffer, done), 0);
  EXPECT_EQ(done, 0);  // end of file: no error, nothing read
  // The position decides where the file is cut: with 8 here, the last two bytes go and 0123AB67
  // stays.
  EXPECT_EQ(dos::Seek(h, 8, dos::kSeekSet, pos), 0);
  EXPECT_EQ(dos::Write(h, nullptr, 0, done), 0);  // count 0 truncates here
  EXPECT_EQ(dos::Close(h), 0);
  EXPECT_EQ(Content(C() / "setup.sls"), "0123AB67");

  // Write on a read handle and read on a write handle are refused.
  ASSERT_EQ(dos::Open("SETUP.SLS", dos::kRead, h), 0);
  EXPECT_EQ(dos::Write(h, "x", 1, done), dos::kErrAccessDenied);
  dos::Close(h);
  ASSERT_EQ(dos::Open("SETUP.SLS", dos::kWrite, h), 0);
  EXPECT_EQ(dos::Read(h, buffer, 1, done), dos::kErrAccessDenied);
  dos::Close(h);

  // Create empties an existing file and keeps its host name.
  ASSERT_EQ(dos::Create("SETUP.SLS", 0, h), 0);
  dos::Close(h);
  EXPECT_EQ(Content(C() / "setup.sls"), "");
  // Names match without regard to case, so the upper-case name must find the existing setup.sls
  // and not put a second file beside it.
  EXPECT_FALSE(fs::exists(C() / "SETUP.SLS"));

  // Rename within a drive, also a change of case only.
  EXPECT_EQ(dos::Rename("SETUP.SLS", "FULL\\MOVED.SLS"), 0);
  // Unlike Create on an existing file, Rename gives the host file the spelling the caller used.
  EXPECT_TRUE(fs::exists(C() / "full" / "MOVED.SLS"));
  // Both names mean the same file, so this must not be refused as a rename onto an existing one,
  // which is an access error.
  EXPECT_EQ(dos::Rename("FULL\\X.TXT", "FULL\\X.txt"), 0);
  EXPECT_TRUE(fs::exists(C() / "full" / "X.txt"));
}

TEST_F(DosFileTest, FileTimesRoundTripInLocalTime) {
  // A fixed zone with summer time makes the local time results independent of the host's setting;
  // tzset makes the C library take up the change, here and after the restore at the end.
  setenv("TZ", "Europe/Stockholm", 1);
  tzset();
  struct Case {
    int year, month, day, hour, minute, second;
  };
  // The first and last years are the limits of the seven-bit year field, 1980 + 0 and 1980 + 127.
  // Seconds are even throughout because DOS stores them in steps of two, so an odd value could not
  // come back unchanged.
  const Case cases[] = {
      {1980, 1, 1, 0, 0, 0},      {1994, 7, 15, 13, 45, 58},  // summer time
      {2024, 2, 29, 23, 59, 30},  {2107, 12, 31, 23, 59, 58},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.year);
    // Seven bits of year, four of month, five of day: 15 July 1994 is 14 << 9 | 7 << 5 | 15 =
    // 0x1CEF.
    const auto date = static_cast<uint16_t>(((c.year - 1980) << 9) | (c.month << 5) | c.day);
    // Five bits of hour, six of minute, five of half seconds: 13:45:58 is 13 << 11 | 45 << 5 | 29
    // = 0x6DBD.
    const auto time = static_cast<uint16_t>((c.hour << 11) | (c.minute << 5) | (c.second / 2));
    dos::Handle h;
    ASSERT_EQ(dos::Create("STAMP.TXT", 0, h), 0);
    EXPECT_EQ(dos::SetFileTime(h, date, time), 0);
    uint16_t got_date = 0, got_time = 0;
    EXPECT_EQ(dos::GetFileTime(h, got_date, got_time), 0);
    EXPECT_EQ(got_date, date);
    EXPECT_EQ(got_time, time);
    dos::Close(h);

    struct stat st;
    // Read after the handle is closed, so a close that touched the modification time would show up
    // here. The host must see the same local time that DOS was given.
    ASSERT_EQ(stat((C() / "STAMP.TXT").c_str(), &st), 0);
    struct tm tm;
    localtime_r(&st.st_mtime, &tm);
    EXPECT_EQ(tm.tm_year + 1900, c.year);
    EXPECT_EQ(tm.tm_hour, c.hour);
    EXPECT_EQ(tm.tm_sec, c.second);
    dos::FindData f;
    // The directory search has to report the same stamp as the handle did.
    ASSERT_EQ(dos::FindFirst("STAMP.TXT", 0, f), 0);
    EXPECT_EQ(f.date, date);
    EXPECT_EQ(f.time, time);
  }
  unsetenv("TZ");
  tzset();
}

TEST_F(DosFileTest, ProgramsGetExecutableBits) {
  // The expected modes depend on the process mask: with 022, 0777 becomes 0755 and 0666 becomes
  // 0644. The old mask is put back after the loop because it belongs to the whole test process.
  const mode_t old = umask(022);
  for (const char* name : {"QS.EXE", "RUN.BAT", "TOOL.COM", "DATA.TXT"}) {
    dos::Handle h;
    ASSERT_EQ(dos::Create(name, 0, h), 0);
    dos::Close(h);
    struct stat st;
    ASSERT_EQ(stat((C() / name).c_str(), &st), 0);
    // The extension alone decides: the files are empty, so there is no content to judge by.
    const bool program = std::string(name) != "DATA.TXT";
    EXPECT_EQ(st.st_mode & 0777, program ? 0755u : 0644u) << name;
  }
  umask(old);
  // The read-only attribute on create: the file is read-only, the handle writes.
  dos::Handle h;
  ASSERT_EQ(dos::Create("RO.TXT", dos::kAttrReadOnly, h), 0);
  uint16_t done = 0;
  EXPECT_EQ(dos::Write(h, "x", 1, done), 0);
  dos::Close(h);
  uint8_t attr = 0;
  EXPECT_EQ(dos::GetAttributes("RO.TXT", attr), 0);
  // Root is not held back by the host's permission bits, so these expectations are for an ordinary
  // user.
  if (geteuid() != 0) {
    EXPECT_TRUE(attr & dos::kAttrReadOnly);
    EXPECT_EQ(dos::Delete("RO.TXT"), dos::kErrAccessDenied);
  }
}

TEST_F(DosFileTest, DevicesAndPrinters) {
  pc::MachineConfig config = Config();
  // The array counts from 0: entry 1 is LPT2 and entry 2 is LPT3. LPT1 is left without a printer
  // for the not-ready checks below.
  config.lpt[1] = {pc::PrinterConfig::Kind::kFile, (root_ / "printer.txt").string()};
  config.lpt[2] = {pc::PrinterConfig::Kind::kPipe, "cat > '" + (root_ / "piped.txt").string() + "'"};
  BootMachine(std::move(config));
  // Printing must add to what the file already holds, so this text has to survive the job sent to
  // LPT2.
  WriteHostFile(root_ / "printer.txt", "old;");

  dos::Handle h;
  uint16_t done = 0;
  char buffer[8];
  ASSERT_EQ(dos::Open("NUL", dos::kReadWrite, h), 0);
  EXPECT_TRUE(dos::IsDevice(h));
  EXPECT_EQ(dos::Write(h, "gone", 4, done), 0);
  // NUL reports the full count as written although nothing is kept, and a read gives end of file
  // at once.
  EXPECT_EQ(done, 4);
  EXPECT_EQ(dos::Read(h, buffer, sizeof buffer, done), 0);
  EXPECT_EQ(done, 0);
  dos::Close(h);

  EXPECT_EQ(dos::Open("LPT1", dos::kWrite, h), dos::kErrNotReady);
  // PRN is another name for the first printer, so it fails in the same way as LPT1.
  EXPECT_EQ(dos::Create("PRN", 0, h), dos::kErrNotReady);

  ASSERT_EQ(dos::Create("C:\\FULL\\LPT2.TXT", 0, h), 0);  // any folder, any extension
  EXPECT_EQ(dos::Write(h, "line\r\n", 6, done), 0);
  dos::Close(h);
  EXPECT_EQ(Content(root_ / "printer.txt"), "old;line\r\n");

  ASSERT_EQ(dos::Open("lpt3:", dos::kWrite, h), 0);
  EXPECT_EQ(dos::Write(h, "one ", 4, done), 0);
  EXPECT_EQ(dos::Write(h, "two", 3, done), 0);
  // Both writes belong to one job, fed to one run of the command. Without the wait, the check
  // below could read the file before cat had written it.
  EXPECT_EQ(dos::Close(h), 0);  // ends the job: waits for the command
  EXPECT_EQ(Content(root_ / "piped.txt"), "one two");

  // A command that stops reading gives a write fault (Boot ignores SIGPIPE).
  signal(SIGPIPE, SIG_IGN);
  // The object was moved from at the first boot, so it is given a whole new value before it is
  // used again.
  config = Config();
  config.lpt[0] = {pc::PrinterConfig::Kind::kPipe, "exit 0"};
  BootMachine(std::move(config));
  ASSERT_EQ(dos::Open("LPT1", dos::kWrite, h), 0);
  // Counts are 16 bits wide, so 65000 is close to the largest write one call can ask for.
  const std::string big(65000, 'x');
  uint16_t err = 0;
  // The first writes may still succeed, because the pipe takes data until the command has gone.
  // Repeating them, up to 3,250,000 bytes, gets past that buffering, and the loop stops at the
  // first error.
  for (int k = 0; k < 50 && err == 0; ++k) err = dos::Write(h, big.data(), 65000, done);
  EXPECT_EQ(err, dos::kErrWriteFault);
  dos::Close(h);
}

TEST_F(DosFileTest, FindMasksMatchAsDos) {
  for (const char* name : {"a.txt", "ab.txt", "abc.txt", "readme", "setup.cfg", "Long Name.text"}) {
    WriteHostFile(C() / "list" / name, "");
  }
  // A leading dot makes a host file hidden: the plain *.* searches must leave it out, and asking
  // for the hidden attribute brings it in.
  WriteHostFile(C() / "list" / ".hidden", "");
  fs::create_directory(C() / "list" / "sub");
  fs::create_directory(C() / "list" / "sub.dir");
  struct Case {
    const char* mask;
    uint8_t attr;
    std::vector<std::string> names;
  };
  // Name and extension are matched separately, so * finds names without an extension while *.*
  // finds those with and without one. A question mark at the end of the name part may also stand
  // for nothing: A?.TXT finds A.TXT as well as AB.TXT. The directory attribute adds folders to the
  // ordinary files and does not replace them. The lists are compared in order, with names in upper
  // case.
  const Case cases[] = {
      {"*.*", 0, {"A.TXT", "AB.TXT", "ABC.TXT", "LONG NAME.TEXT", "README", "SETUP.CFG"}},
      {"*", 0, {"README"}},
      {"*.", 0, {"README"}},
      {"?.TXT", 0, {"A.TXT"}},
      {"A?.TXT", 0, {"A.TXT", "AB.TXT"}},
      {"A*.TXT", 0, {"A.TXT", "AB.TXT", "ABC.TXT"}},
      {"*.T*", 0, {"A.TXT", "AB.TXT", "ABC.TXT", "LONG NAME.TEXT"}},
      {"readme", 0, {"README"}},
      {"S*", dos::kAttrDirectory, {"SUB"}},
      {"S*.*", dos::kAttrDirectory, {"SETUP.CFG", "SUB", "SUB.DIR"}},
      {"*.*", dos::kAttrDirectory, {".", "..", "A.TXT", "AB.TXT", "ABC.TXT", "LONG NAME.TEXT",
                                    "README", "SETUP.CFG", "SUB", "SUB.DIR"}},
      {".*", dos::kAttrHidden, {".HIDDEN"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    dos::FindData f;
    std::vector<std::string> names;
    const std::string mask = std::string("LIST\\") + c.mask;
    // The search goes on from what FindFirst left in f, so the same object has to be passed to
    // FindNext.
    for (uint16_t err = dos::FindFirst(mask, c.attr, f); err == 0; err = dos::FindNext(f)) {
      names.push_back(f.name);
      if (f.name == "SUB") {
        EXPECT_EQ(f.attr & dos::kAttrDirectory, dos::kAttrDirectory);
      }
    }
    EXPECT_EQ(names, c.names);
  }
  dos::FindData f;
  // A wildcard mask without a match ends as an exhausted search, whereas a plain name without a
  // match is a missing file; the next two lines check that difference and the missing folder.
  EXPECT_EQ(dos::FindFirst("LIST\\*.ZIP", 0, f), dos::kErrNoMoreFiles);
  EXPECT_EQ(dos::FindFirst("LIST\\NONE.TXT", 0, f), dos::kErrFileNotFound);
  EXPECT_EQ(dos::FindFirst("NODIR\\*.*", 0, f), dos::kErrPathNotFound);
  EXPECT_EQ(dos::FindFirst("*.*", dos::kAttrDirectory, f), 0);
  EXPECT_NE(f.name, ".");  // the root has no "." entry
  ASSERT_EQ(dos::FindFirst("SETUP.SLS", 0, f), 0);
  EXPECT_EQ(f.size, 10u);
  EXPECT_EQ(dos::FindNext(f), dos::kErrNoMoreFiles);
}

TEST_F(DosFileTest, DiskFreeFitsSixteenBits) {
  uint16_t spc = 0, free_clusters = 0, bps = 0, total = 0;
  // Drive 0 means the current drive here and the others count from 1, so 4 is D: and 5 is a drive
  // that does not exist.
  ASSERT_EQ(dos::DiskFree(0, spc, free_clusters, bps, total), 0);
  EXPECT_EQ(bps, 512);
  EXPECT_EQ(spc & (spc - 1), 0) << "a power of two";
  // With 64 sectors of 512 bytes a cluster is 32768 bytes, so 16-bit cluster counts can describe a
  // little under 2 GiB, however large the host's disk is.
  EXPECT_LE(spc, 64);
  EXPECT_GT(total, 0);
  EXPECT_LE(free_clusters, total);
  EXPECT_EQ(dos::DiskFree(4, spc, free_clusters, bps, total), 0);  // D:
  EXPECT_EQ(dos::DiskFree(5, spc, free_clusters, bps, total), dos::kErrInvalidDrive);
  // This call counts drives from 0, unlike DiskFree: 2 is C: and 0 is A:.
  EXPECT_TRUE(dos::DriveExists(2));
  EXPECT_FALSE(dos::DriveExists(0));
}

TEST(DosCountry, LocaleTerritoryPicksTheCountry) {
  struct Case {
    const char* locale;
    uint16_t code, date_format;
    const char* currency;
    bool clock24;
  };
  // The territory decides, not the language: fr_FR gives 33 but fr_CA gives 2. An encoding or a
  // modifier such as @euro after it makes no difference, and a locale without a known territory
  // falls back to country 1. Date formats are 0 for month first, 1 for day first and 2 for year
  // first; the currency strings are bytes of the PC character set, where 0x9C is the pound sign
  // and 0x9D the yen sign.
  const Case cases[] = {
      {"en_US.UTF-8", 1, 0, "$", false}, {"C", 1, 0, "$", false},
      {"sv_SE.UTF-8", 46, 2, "kr", true}, {"fi_FI@euro", 358, 1, "EUR", true},
      {"en_GB", 44, 1, "\x9C", true},     {"de_DE.UTF-8", 49, 1, "EUR", true},
      {"fr_FR.UTF-8", 33, 1, "EUR", true}, {"fr_CA.UTF-8", 2, 2, "$", true},
      {"es_MX.UTF-8", 3, 1, "$", false},  {"ja_JP.UTF-8", 81, 2, "\x9D", true},
      {"xx_ZZ.UTF-8", 1, 0, "$", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    const dos::CountryInfo info = dos::CountryInfoFor(c.locale);
    EXPECT_EQ(info.code, c.code);
    EXPECT_EQ(info.date_format, c.date_format);
    EXPECT_EQ(info.currency, c.currency);
    // Bit 0 of the time format selects the 24-hour clock; the other bits are not compared.
    EXPECT_EQ((info.time_format & 1) != 0, c.clock24);
  }
  // LC_ALL outranks the other locale variables, so the result does not depend on how the host is
  // set up.
  setenv("LC_ALL", "sv_SE.UTF-8", 1);
  dos::CountryInfo info;
  dos::GetCountryInfo(info);
  EXPECT_EQ(info.code, 46);
  EXPECT_EQ(info.date_sep, '-');
  unsetenv("LC_ALL");
}

}  // namespace
