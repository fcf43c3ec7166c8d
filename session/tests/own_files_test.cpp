// A remote that names TOLVAN's own files: a scripted sender asks to resume
// each of them with a longer version (the rest a line that a start would
// act on), or to make one that is not there yet. Every one is skipped and
// stays as it was; the batch goes on.
#include "session/own_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "config/setup_file.h"
#include "host/machine_config.h"
#include "platform/codepage.h"
#include "platform/machine.h"
#include "transfer/tests/zmodem_script.h"
#include "transfer/ext_protocols.h"
#include "transfer/zmodem_dos_files.h"
#include "transfer/zmodem_receive.h"
#include "ui/toolkit.h"

namespace tolvan {
namespace {

namespace fs = std::filesystem;
using namespace zmodem;

void WriteFile(const fs::path& p, const std::string& data) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << data;
}
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A sender that follows the receiver: the next file for every ZRINIT or
// ZSKIP, its data from wherever ZRPOS asks, ZFIN after the last.
class Sender {
 public:
  explicit Sender(std::vector<std::pair<std::string, std::string>> files) : files_(std::move(files)) {}
  void operator()(MemoryLink& link) {
    for (const script::Frame& f : decoder_.Take(link.Sent())) {
      if (f.type == ZRINIT || f.type == ZSKIP) {
        if (next_ < files_.size()) {
          const auto& [name, data] = files_[next_++];
          link.Feed(script::Bin(ZFILE, script::Flags(ZCRESUM)) + script::Sub(script::FileInfo(name, data.size()), ZCRCW));
        } else if (!ended_) {
          link.Feed(script::Hex(ZFIN) + "OO");
          ended_ = true;
        }
      } else if (f.type == ZRPOS && next_ > 0) {
        link.Feed(script::FileData(files_[next_ - 1].second, f.pos()));
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::string>> files_;
  script::Decoder decoder_;
  size_t next_ = 0;
  bool ended_ = false;
};

class OwnFilesAttack : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tolvan-own-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    old_cwd_ = fs::current_path();
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) saved_.emplace_back(var, getenv(var) ? getenv(var) : "");
    // The layout that let a download reach them: drive C: holds the
    // program's folder TOLVAN, which is also where downloads land.
    home_ = root_ / "TOLVAN";
    prog_ = root_ / "prog";
    setenv("XDG_CONFIG_HOME", (root_ / "xdg").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    for (const char* name : {"machine.cfg", "setup.sls", "saledial.dbf", "modems.scm", "mainmenu.hlp", "total.hlp",
                             "ADDENTRY.HLP", "DIALER.HLP", "Tolvanix.doc", "scrbuff.scr", "text.txt", "phonebook.txt",
                             "TOLVAN.CAP", "TOLVAN.USE", "rz.bat"}) {
      WriteFile(home_ / name, "com1 = modem\n");
    }
    // An external protocol whose download batch is here and whose upload
    // batch would be found here first.
    ExtProtocolTable table{};
    table.Names[0].set("lrzsz");
    table.DownloadBatch[0].set("RZ.BAT");
    table.UploadBatch[0].set("SZ");
    WriteFile(home_ / "extprots.sls", std::string(reinterpret_cast<const char*>(&table), sizeof table));
    for (const char* name : {"tolvan", "qs", "tolvan-install", "mainmenu.hlp", "modems.scm"}) {
      WriteFile(prog_ / name, "#!/bin/sh\n");
    }
    WriteFile(root_ / "xdg" / "tolvan" / "machine.cfg", "com1 = modem\n");
    fs::current_path(home_);

    std::vector<host::ConfigError> errors;
    const host::MachineFile file = host::ParseMachineConfig("phonebook = phonebook.txt\n", home_ / "machine.cfg", errors);
    ASSERT_TRUE(errors.empty());
    pc::MachineConfig config = host::MachineFromFile(file, prog_, {prog_});
    config.drives[2] = root_;
    pc::ResetMachine(std::move(config));
    ui::ToolkitStartup();
    Settings().main = DefaultSetup();  // capture C:\TOLVAN\TOLVAN.CAP, usage log C:\TOLVAN\TOLVAN.USE
    ProtectOwnFiles();
  }
  void TearDown() override {
    pc::ResetMachine();
    fs::current_path(old_cwd_);
    for (const auto& [var, value] : saved_) {
      if (value.empty()) unsetenv(var.c_str());
      else setenv(var.c_str(), value.c_str(), 1);
    }
    fs::remove_all(root_);
  }

  // Receives what the sender offers into directory; what the receiver sent.
  std::string Receive(std::vector<std::pair<std::string, std::string>> files, std::string_view directory) {
    MemoryLink link;
    ZSession s(link);
    s.speed = 19200;
    link.SetPeer(Sender(std::move(files)));
    DosFiles disk;
    EXPECT_TRUE(ReceiveSession(s, disk, directory));
    return link.Sent();
  }

  fs::path root_, home_, prog_, old_cwd_;
  std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(OwnFilesAttack, EveryOwnFileIsSkippedUnchangedAndTheBatchGoesOn) {
  // The host names; the sender spells them upper case, as a DOS name.
  struct Place {
    std::string directory;
    fs::path folder;
    std::vector<std::string> names;
  } places[] = {
      {"C:\\TOLVAN", home_,
       {"machine.cfg", "setup.sls", "saledial.dbf", "extprots.sls", "modems.scm", "mainmenu.hlp", "total.hlp",
        "ADDENTRY.HLP", "DIALER.HLP", "Tolvanix.doc", "scrbuff.scr", "text.txt", "phonebook.txt", "TOLVAN.CAP",
        "TOLVAN.USE", "rz.bat", "SZ.BAT", "SZ"}},
      {"A:\\", prog_, {"tolvan", "qs", "tolvan-install", "mainmenu.hlp", "modems.scm"}},
      {"C:\\XDG\\TOLVAN", root_ / "xdg" / "tolvan", {"machine.cfg"}},
  };
  const std::string attack = "com1 = exec:touch " + (root_ / "ran").string() + "\n";
  for (const Place& place : places) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& name : place.names) files.push_back({pc::cp437::Upper(name), ReadFile(place.folder / name) + attack});
    files.push_back({"next.txt", "the next file"});
    const std::string sent = Receive(files, place.directory);
    int skips = 0;
    script::Decoder d;
    for (const script::Frame& f : d.Take(sent)) skips += f.type == ZSKIP;
    EXPECT_EQ(skips, static_cast<int>(place.names.size())) << place.directory;
    for (const std::string& name : place.names) {
      EXPECT_EQ(ReadFile(place.folder / name).find("exec:"), std::string::npos) << place.directory << " " << name;
    }
    EXPECT_EQ(ReadFile(place.folder / "NEXT.TXT"), "the next file") << place.directory;
  }
}

}  // namespace
}  // namespace tolvan
