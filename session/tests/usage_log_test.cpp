// The usage log: the line of a call from carrier up to carrier down, the
// name it gets, switched off, and a call still up at the end.
#include "session/usage_log.h"

#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "emulation/video_primitives.h"
#include "session/terminal.h"
#include "session/tests/terminal_fixture.h"
#include "session/utilities.h"

namespace tolvan {
namespace {

TEST(UsageLine, FieldsAndFiles) {
  CallRecord call;
  call.year = 2025, call.month = 3, call.day = 1, call.hour = 21, call.minute = 4, call.second = 7;
  call.name = "Vertrauen BBS";
  call.seconds = 3 * 3600 + 2 * 60 + 5;
  call.received = 48213;
  call.sent = 1234;
  EXPECT_EQ(UsageLine(call), "2025-03-01 21:04:07 | Vertrauen BBS | 3:02:05 | received 48213 | sent 1234 | no files");
  call.files = {{"ZModem", true, "FILES.ZIP", "OK"}, {"XModem-1K", false, "C:\\UP\\NOTE.TXT", "failed"},
                {"Kermit", true, "", "OK"}};
  call.more_files = 2;
  EXPECT_EQ(UsageLine(call),
            "2025-03-01 21:04:07 | Vertrauen BBS | 3:02:05 | received 48213 | sent 1234 | ZModem download "
            "FILES.ZIP OK, XModem-1K upload C:\\UP\\NOTE.TXT failed, Kermit download OK, and 2 more");
}

class UsageLogTest : public TerminalFixture {
 protected:
  void SetUp() override {
    TerminalFixture::SetUp();
    OpenLine();
    EmuSetHooks(VideoHooks());
    Settings().main.UsageLogFile = "C:\\TOLVAN.USE";
  }
  std::string Log() {
    std::ifstream in(dir_ / "TOLVAN.USE", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(UsageLogTest, ACallIsOneLineFromCarrierUpToCarrierDown) {
  // Dialled by hand, with a typing mistake put right.
  for (char c : std::string("ATDT 555-01X\b00\r")) NoteSent(static_cast<uint8_t>(c));
  RecordTransfer({"XModem", true, "BEFORE.TXT", "OK"});
  RunLoop();
  EXPECT_FALSE(CallUp());
  line_->SetDcd(true);
  RunLoop();
  RunLoop("CONNECT 2400\r\nWelcome\r\n");  // 23 bytes
  EXPECT_TRUE(CallUp());
  screen_.Type("hi");
  RunLoop();
  Drain();
  // A transfer during the call is named in its line; one before it is not.
  RecordTransfer({"ZModem", false, "UP.ZIP", "OK"});
  line_->SetDcd(false);
  RunLoop();
  EXPECT_FALSE(CallUp());
  const std::regex line(
      R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \| 555-0100 \| 0:00:0\d \| received 23 \| sent 2 \| ZModem upload UP.ZIP OK\r\n)");
  EXPECT_TRUE(std::regex_match(Log(), line)) << Log();

  // The next call: dialled from the directory; a second line is added.
  NoteDialed("Test BBS");
  line_->SetDcd(true);
  RunLoop();
  RunLoop("x");
  line_->SetDcd(false);
  RunLoop();
  const std::string log = Log();
  EXPECT_NE(log.find("\r\n"), log.rfind("\r\n")) << log;  // DOS line ends
  EXPECT_NE(log.find(" | Test BBS | 0:00:0"), std::string::npos) << log;
  EXPECT_NE(log.find(" | received 1 | sent 0 | no files\r\n"), std::string::npos) << log;
}

TEST_F(UsageLogTest, NothingIsWrittenWhenTheLogIsOff) {
  Settings().main.DefaultUsageLog = 2;
  line_->SetDcd(true);
  RunLoop("text");
  line_->SetDcd(false);
  RunLoop();
  EXPECT_FALSE(std::filesystem::exists(dir_ / "TOLVAN.USE"));
}

TEST_F(UsageLogTest, ALogThatCannotBeWrittenIsToldOnceAtTheEnd) {
  Settings().main.UsageLogFile = "C:\\NO\\SUCH\\TOLVAN.USE";
  EXPECT_EXIT(
      {
        dup2(2, 1);  // the note goes to standard output
        for (int call = 0; call < 2; ++call) {
          line_->SetDcd(true);
          RunLoop();
          line_->SetDcd(false);
          RunLoop("NO CARRIER\r\n");  // shown: no box stands in the way
        }
        const bool shown = screen_.Row(2).find("NO CARRIER") != std::string::npos;
        pc::Terminate(shown && !CallUp() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0),
      "^TOLVAN: the usage log C:\\\\NO\\\\SUCH\\\\TOLVAN.USE cannot be written; the calls from the one at "
      "[0-9:]+ on are not in it.\n$");
}

TEST_F(UsageLogTest, ACallStillUpAtTheEndIsWrittenThen) {
  line_->SetDcd(true);
  RunLoop();
  RunLoop("text");
  // Typed while a call is up is for the remote, not a dial command.
  NoteSent("ATDT999\r");
  EndUsageLog();
  EXPECT_FALSE(CallUp());
  EXPECT_NE(Log().find(" | - | 0:00:0"), std::string::npos) << Log();
  EXPECT_NE(Log().find(" | received 4 |"), std::string::npos) << Log();
}

}  // namespace
}  // namespace tolvan
