// DOS paths on the host: drive letters, case folding, "..", the folder a
// path may never leave (symlinks included), current directories and the
// names DOS shows for host entries.
#include <sys/stat.h>

#include "platform/tests/dos_test_support.h"

namespace {

using namespace dostest;
namespace dos = pc::dos;

class DosPathTest : public DriveFixture {
 protected:
  void SetUp() override {
    DriveFixture::SetUp();
    WriteHostFile(C() / "Tolvan" / "setup.sls", "S");
    WriteHostFile(C() / "Tolvan" / "Sub" / "deep.txt", "DEEP");
    WriteHostFile(C() / "readme.TXT", "R");
    WriteHostFile(D() / "x.txt", "X");
    fs::current_path(C() / "Tolvan");
    Boot();
  }
};

TEST_F(DosPathTest, MapsDosPathsToHostEntries) {
  struct Case {
    const char* dos;
    uint16_t error;
    const char* host;  // relative to the test root
  };
  const Case cases[] = {
      {"SETUP.SLS", 0, "c/Tolvan/setup.sls"},
      {"c:\\tolvan\\SETUP.sls", 0, "c/Tolvan/setup.sls"},
      {"C:/TOLVAN/setup.SLS", 0, "c/Tolvan/setup.sls"},
      {"SETUP.SLS.", 0, "c/Tolvan/setup.sls"},
      {"SUB\\..\\SETUP.SLS", 0, "c/Tolvan/setup.sls"},
      {".\\SUB\\DEEP.TXT", 0, "c/Tolvan/Sub/deep.txt"},
      {"..\\README.TXT", 0, "c/readme.TXT"},
      {"\\README.TXT", 0, "c/readme.TXT"},
      {"D:X.TXT", 0, "d/x.txt"},
      {"d:\\X.TXT", 0, "d/x.txt"},
      {"NEW.TXT", 0, "c/Tolvan/NEW.TXT"},            // a new name as given
      {"..\\..\\README.TXT", dos::kErrPathNotFound, nullptr},
      {"\\..\\README.TXT", dos::kErrPathNotFound, nullptr},
      {"SUB\\..\\..\\..\\X", dos::kErrPathNotFound, nullptr},
      {"NOSUCH\\X.TXT", dos::kErrPathNotFound, nullptr},
      {"SETUP.SLS\\X", dos::kErrPathNotFound, nullptr},  // a file used as a folder
      {"Q:\\X.TXT", dos::kErrPathNotFound, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dos);
    fs::path host;
    EXPECT_EQ(dos::HostPath(c.dos, host), c.error);
    if (c.host != nullptr) {
      EXPECT_EQ(host.lexically_normal(), (root_ / c.host).lexically_normal());
    }
  }
}

TEST_F(DosPathTest, FullPathShowsNamesAsDos) {
  struct Case {
    const char* dos;
    const char* full;
  };
  const Case cases[] = {
      {"setup.sls", "C:\\TOLVAN\\SETUP.SLS"}, {"sub", "C:\\TOLVAN\\SUB"},
      {"..", "C:\\"},                          {"d:x.txt", "D:\\X.TXT"},
      {"new.txt", "C:\\TOLVAN\\NEW.TXT"},      {"*.txt", "C:\\TOLVAN\\*.TXT"},
  };
  for (const auto& c : cases) {
    std::string full;
    EXPECT_EQ(dos::FullPath(c.dos, full), 0) << c.dos;
    EXPECT_EQ(full, c.full) << c.dos;
  }
}

TEST_F(DosPathTest, SymlinksMayNotLeaveTheDrive) {
  const fs::path outside = root_ / "outside";
  WriteHostFile(outside / "secret.txt", "SECRET");
  fs::create_directory_symlink(outside, C() / "Tolvan" / "out");
  fs::create_symlink(outside / "secret.txt", C() / "Tolvan" / "evil.txt");
  fs::create_symlink(outside / "new.txt", C() / "Tolvan" / "dangling");
  fs::create_symlink("../readme.TXT", C() / "Tolvan" / "inside.txt");

  dos::Handle h;
  EXPECT_EQ(dos::Open("OUT\\SECRET.TXT", dos::kRead, h), dos::kErrPathNotFound);
  EXPECT_EQ(dos::ChDir("OUT"), dos::kErrPathNotFound);
  EXPECT_EQ(dos::Open("EVIL.TXT", dos::kRead, h), dos::kErrAccessDenied);
  EXPECT_EQ(dos::Create("DANGLING", 0, h), dos::kErrAccessDenied);
  EXPECT_FALSE(fs::exists(outside / "new.txt"));

  // A link that stays on the drive works as its target.
  ASSERT_EQ(dos::Open("INSIDE.TXT", dos::kRead, h), 0);
  char ch = 0;
  uint16_t done = 0;
  EXPECT_EQ(dos::Read(h, &ch, 1, done), 0);
  EXPECT_EQ(ch, 'R');
  dos::Close(h);

  // Escaping entries are not listed.
  dos::FindData f;
  std::vector<std::string> names;
  for (uint16_t err = dos::FindFirst("*.*", dos::kAttrDirectory, f); err == 0; err = dos::FindNext(f)) {
    names.push_back(f.name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "INSIDE.TXT", "SETUP.SLS", "SUB"}));
}

TEST_F(DosPathTest, ChDirFollowsDriveAndHostFolder) {
  std::string dir;
  EXPECT_EQ(dos::GetCurrentDrive(), 2);
  EXPECT_EQ(dos::GetCurrentDir(0, dir), 0);
  EXPECT_EQ(dir, "TOLVAN");

  EXPECT_EQ(dos::ChDir("sub"), 0);
  EXPECT_EQ(dos::GetCurrentDir(3, dir), 0);
  EXPECT_EQ(dir, "TOLVAN\\SUB");
  EXPECT_EQ(fs::current_path(), C() / "Tolvan" / "Sub");

  EXPECT_EQ(dos::ChDir("\\"), 0);
  EXPECT_EQ(dos::ChDir(".."), dos::kErrPathNotFound);
  EXPECT_EQ(dos::ChDir("README.TXT"), dos::kErrPathNotFound);

  // Another drive's directory changes without touching the host folder.
  fs::create_directory(D() / "dl");
  EXPECT_EQ(dos::ChDir("D:\\DL"), 0);
  EXPECT_EQ(fs::current_path(), C());
  EXPECT_EQ(dos::GetCurrentDir(4, dir), 0);
  EXPECT_EQ(dir, "DL");
  dos::SetCurrentDrive(3);
  EXPECT_EQ(fs::current_path(), D() / "dl");
  fs::path host;
  EXPECT_EQ(dos::HostPath("X.TXT", host), 0);
  EXPECT_EQ(host, D() / "dl" / "X.TXT");

  EXPECT_EQ(dos::GetCurrentDir(9, dir), dos::kErrInvalidDrive);
}

TEST_F(DriveFixture, CurrentFolderPicksItsDrive) {
  // The longest drive folder holding the current folder wins.
  pc::MachineConfig config = Config();
  fs::create_directories(C() / "prog");
  config.drives[0] = C() / "prog";
  fs::current_path(C() / "prog");
  BootMachine(std::move(config));
  EXPECT_EQ(dos::GetCurrentDrive(), 0);

  // A folder under no drive becomes the root of the first free letter from D.
  fs::create_directories(root_ / "elsewhere" / "x");
  fs::current_path(root_ / "elsewhere");
  BootMachine(Config());  // C: and D: taken
  EXPECT_EQ(dos::GetCurrentDrive(), 4);
  std::string dir;
  EXPECT_EQ(dos::GetCurrentDir(0, dir), 0);
  EXPECT_EQ(dir, "");
  EXPECT_EQ(dos::ChDir(".."), dos::kErrPathNotFound);
  EXPECT_EQ(dos::ChDir("X"), 0);
  EXPECT_EQ(dos::DosPathOf(root_ / "elsewhere" / "x"), "E:\\X");
}

// The shipped files are found in the shipped folders, in their order, from
// a folder that has no copies of them; a copy in the current folder comes
// first, and a folder on no drive is passed over.
TEST_F(DriveFixture, ShippedFilesComeFromTheShippedFolders) {
  const fs::path bin = root_ / "bin", share = root_ / "share", loose = root_ / "loose";
  WriteHostFile(bin / "mainmenu.hlp", "HELP");
  WriteHostFile(bin / "modems.scm", "SHIPPED");
  WriteHostFile(C() / "modems.scm", "OWN");
  WriteHostFile(share / "MAINMENU.HLP", "LATER");
  WriteHostFile(share / "total.hlp", "TOTAL");
  WriteHostFile(loose / "dialer.hlp", "UNREACHABLE");
  pc::MachineConfig config = Config();
  config.drives[0] = bin;
  config.drives[1] = share;
  config.program_dir = bin;
  config.shipped_dirs = {loose, bin, share};
  BootMachine(std::move(config));
  const struct {
    const char* name;
    const char* expected;
  } cases[] = {
      {"modems.scm", "modems.scm"},
      {"MAINMENU.HLP", "A:\\MAINMENU.HLP"},
      {"Total.Hlp", "B:\\TOTAL.HLP"},
      {"dialer.hlp", "dialer.hlp"},
      {"gone.hlp", "gone.hlp"},
  };
  for (const auto& c : cases) EXPECT_EQ(dos::ShippedFile(c.name), c.expected) << c.name;
}

TEST_F(DosPathTest, HostNamesAsDosShowsThem) {
  WriteHostFile(C() / "Tolvan" / "read me.markdown", "LONG");
  WriteHostFile(C() / "Tolvan" / "a?b", "ODD");
  WriteHostFile(C() / "Tolvan" / "r\xC3\xA4ksm\xC3\xB6rg\xC3\xA5s.txt", "SWEDISH");  // UTF-8
  WriteHostFile(C() / "Tolvan" / "\xE2\x82\xAC.txt", "EURO");                      // no CP437 form
  WriteHostFile(C() / "Tolvan" / ".profile", "HIDDEN");
  WriteHostFile(C() / "Tolvan" / "\xC0\xAE\xC0\xAE", "OVERLONG DOTS");     // not "..", as UTF-8 has no such form
  WriteHostFile(C() / "Tolvan" / "a\xC0\xAF" "b", "OVERLONG SLASH");         // not "A/B"

  struct Case {
    const char* shown;
    const char* content;
  };
  const Case cases[] = {
      {"READ ME.MARKDOWN", "LONG"},
      {"A_B", "ODD"},
      {"R\x8EKSM\x99RG\x8FS.TXT", "SWEDISH"},
      {"_.TXT", "EURO"},
      {".PROFILE", "HIDDEN"},
      {"____", "OVERLONG DOTS"},
      {"A__B", "OVERLONG SLASH"},
  };
  dos::FindData f;
  std::vector<std::string> listed;
  for (uint16_t err = dos::FindFirst("*.*", dos::kAttrHidden, f); err == 0; err = dos::FindNext(f)) {
    listed.push_back(f.name);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_NE(std::find(listed.begin(), listed.end(), c.shown), listed.end());
    dos::Handle h;
    ASSERT_EQ(dos::Open(c.shown, dos::kRead, h), 0);
    char buffer[16] = {};
    uint16_t done = 0;
    dos::Read(h, buffer, sizeof buffer, done);
    EXPECT_EQ(std::string(buffer, done), c.content);
    dos::Close(h);
  }
  // A new name in code page 437 reaches the host as UTF-8.
  dos::Handle h;
  ASSERT_EQ(dos::Create("\x84.TXT", 0, h), 0);
  dos::Close(h);
  EXPECT_TRUE(fs::exists(C() / "Tolvan" / "\xC3\xA4.TXT"));
}

}  // namespace
