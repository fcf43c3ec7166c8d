// The package's own files: which DOS paths name one of them, however they
// are spelt or linked, whether they exist yet or not.
#include <unistd.h>

#include "platform/tests/dos_test_support.h"

namespace {

using namespace dostest;
namespace dos = pc::dos;

class OwnFilesTest : public DriveFixture {
 protected:
  void SetUp() override {
    DriveFixture::SetUp();
    WriteHostFile(C() / "Tolvan" / "setup.sls", "S");
    WriteHostFile(root_ / "config" / "machine.cfg", "com1 = modem\n");  // on no drive
    WriteHostFile(D() / "phone.txt", "5551234 = bbs.example.org\n");
    fs::create_directories(D() / "dl");
    fs::current_path(C() / "Tolvan");
    pc::MachineConfig config = Config();
    config.own_files = {root_ / "config" / "machine.cfg", D() / "phone.txt", C() / "Tolvan" / "machine.cfg"};
    BootMachine(std::move(config));
    dos::AddOwnFile("setup.sls");
    dos::AddOwnFile("text.txt");                  // not there yet
    dos::AddOwnFile("D:\\LOGS\\TOLVAN.CAP");      // nor its folder
  }
};

TEST_F(OwnFilesTest, PathsThatReachAnOwnFile) {
  symlink((C() / "Tolvan" / "setup.sls").c_str(), (C() / "link.sls").c_str());
  link((D() / "phone.txt").c_str(), (D() / "dl" / "hard.txt").c_str());
  fs::create_directories(D() / "LOGS");
  struct Case {
    const char* path;
    bool own;
  } cases[] = {
      {"SETUP.SLS", true},
      {"c:\\tolvan\\Setup.Sls.", true},
      {"C:\\TOLVAN\\MACHINE.CFG", true},   // where machine.cfg would be read from, though absent
      {"TEXT.TXT", true},
      {"D:\\PHONE.TXT", true},
      {"D:\\DL\\HARD.TXT", true},           // the phone book under another name
      {"C:\\LINK.SLS", true},               // a link to the setup file
      {"D:\\LOGS\\tolvan.cap", true},       // its folder made since
      {"D:\\DL\\SETUP.SLS", false},         // the same name elsewhere
      {"C:\\SETUP.SLS", false},
      {"C:\\TOLVAN\\SETUP.BAK", false},
      {"C:\\TOLVAN\\NUL", false},
      {"Q:\\SETUP.SLS", false},
  };
  for (const Case& c : cases) EXPECT_EQ(dos::IsOwnFile(c.path), c.own) << c.path;
}

TEST_F(OwnFilesTest, TheSetStaysTheSameWhenTheCurrentDirectoryChanges) {
  ASSERT_EQ(dos::ChDir("D:\\DL"), 0);
  ASSERT_EQ(dos::SetCurrentDrive(3), 26);
  EXPECT_FALSE(dos::IsOwnFile("SETUP.SLS"));
  EXPECT_TRUE(dos::IsOwnFile("C:\\TOLVAN\\SETUP.SLS"));
}

}  // namespace
