// The whole transfer as the menu starts it: the port taken from the serial
// driver and given back, the status window, the result line and its beeps;
// and the window's value formats.
#include "platform/ports.h"
#include "transfer/tests/transfer_records.h"
#include "transfer/tests/xmodem_peers.h"
#include "transfer/xport.h"
#include "transfer/xmodem.h"
#include "transfer/xmodem_window.h"
#include "ui/screen.h"

namespace tolvan {
namespace {

using namespace xmodem;

using XmodemTransferTest = testing::MachineFixture;

TEST_F(XmodemTransferTest, UploadShowsTheWindowAndHandsThePortBack) {
  const std::string before = screen_.Row(8);
  const uint8_t driver_ier = pc::inb(0x3F9);
  // Half a second before midnight; 65 s pass during the fourth block: the
  // elapsed time goes on across midnight.
  testing::TestClock clock(86399.5);
  testing::WriteFile(dir_ / "UP.DAT", testing::TestData(3000));
  testing::RemoteReceiver remote(*line_, true);
  std::vector<std::string> rows;
  remote.reply = [&](int n, uint8_t) {
    if (n == 3) clock.Advance(65);
    if (n == 9) {  // the last block: the window as it stands
      for (int y = 5; y <= 18; ++y) rows.push_back(screen_.Row(y));
    }
    return std::string("\x06");
  };
  // The receiver asks once the transfer has the port.
  line_->on_poll = [&] {
    if (XPortIsOpen() && remote.blocks.empty() && line_->Pending() == 0 && line_->Sent().empty()) line_->Push('C');
  };
  line_->TakeSent();
  RecordedTransfers();
  const serial::ComTraffic before_traffic = XPortLineTraffic();
  XmodemTransfer(2, true, true, 1, "UP.DAT", clock);
  line_->on_poll = nullptr;
  EXPECT_EQ(RecordedTransfers(), std::vector<std::string>{"XModem-1K upload UP.DAT OK"});
  // Every block went over the layer's own port: 2 of 1029 bytes, 8 of 133, and EOT.
  EXPECT_EQ(XPortLineTraffic().sent - before_traffic.sent, 2u * 1029 + 8 * 133 + 1);

  ASSERT_EQ(rows.size(), 14u);
  // Screen rows 5 to 18 (code page 437); the inside is columns 9 to 71.
  auto inside = [&](int row) { return rows[row - 5].substr(8, 63); };
  auto pad = [](std::string text) { return text + std::string(63 - text.size(), ' '); };
  EXPECT_EQ(rows[0].substr(7, 20), "\xD5 XModem-1k Upload \xCD");
  EXPECT_EQ(inside(8), pad(" Name          : UP.DAT         Block Check  : CRC-CCITT"));
  EXPECT_EQ(inside(10).substr(0, 46), " Total Bytes   : 3000           Chars/Second :");
  EXPECT_EQ(inside(11), pad(" Bytes Sent    : 2944           Current Block: 9"));
  EXPECT_EQ(inside(13).substr(0, 31), " Elapsed time  : 1 min. 5 sec. ");
  EXPECT_EQ(inside(13).substr(31), " Block Errors : 0" + std::string(15, ' '));
  EXPECT_EQ(inside(15), pad(" Error count   : 0"));
  for (int row : {9, 12, 14, 16}) EXPECT_EQ(rows[row - 5].substr(7, 1), "\xC6") << row;
  EXPECT_EQ(rows[13].substr(7, 1), "\xD4");
  EXPECT_EQ(remote.accepted.size(), 2048u + 8 * 128);  // 1K while 1024 remain, then 128
  // Back: the screen as it was, two beeps of 500 Hz, the driver's port.
  EXPECT_EQ(screen_.Row(8), before);
  EXPECT_EQ(screen_.tones(), (std::vector<unsigned>{500, 0, 500, 0}));
  EXPECT_EQ(pc::inb(0x3F9), driver_ier);
  EXPECT_EQ(pc::GetVector(0x0C), &serial::ComInterrupt);
  EXPECT_FALSE(XPortIsOpen());
}

TEST_F(XmodemTransferTest, ResultLineAndAPortThatCannotBeTaken) {
  ASSERT_EQ(XPortOpen(1), 0);
  XmodemDrawWindow(XmodemTitle(true, false, false));
  XmodemNote("End of Transmission.");
  XmodemShowResult(kXmodemSecondEotTimeout);
  EXPECT_EQ(screen_.Text(9, 71, 17),
            " Timeout On Second EOT - Protocol Assumed Complete.            ");
  EXPECT_FALSE(XPortIsOpen());
  ui::ScreenResetWindow();

  // COM2 has no UART: "Invalid COM Port Number!", then "No Carrier!", each
  // with its beeps; nothing of the driver's COM1 is touched.
  std::vector<uint16_t> writes;
  pc::SetPortTrace([&](bool write, uint16_t port, uint8_t) {
    if (write && port >= 0x3F8 && port <= 0x3FF) writes.push_back(port);
  });
  const std::string before = screen_.Row(17);
  RecordedTransfers();
  XmodemTransfer(1, true, false, 2, "IN.BIN");
  EXPECT_EQ(RecordedTransfers(), std::vector<std::string>{"XModem/CRC download IN.BIN failed"});
  pc::SetPortTrace(nullptr);
  EXPECT_TRUE(writes.empty());
  EXPECT_EQ(screen_.tones().size(), 2u * 4 + 4);
  EXPECT_EQ(screen_.Row(17), before);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "IN.BIN"));
}

TEST(XmodemWindowText, ValueFormats) {
  struct Name {
    const char* path;
    const char* shown;
  } names[] = {{"C:\\TOLVAN\\FILE.BIN", "FILE.BIN"}, {"README", "README."}, {"A:ARC.TAR.GZ", "ARC.TAR.GZ"}};
  for (const Name& n : names) EXPECT_EQ(XmodemNameText(n.path), n.shown);
  EXPECT_EQ(XmodemElapsedText(0), "0 min. 0 sec. ");
  EXPECT_EQ(XmodemElapsedText(65.99), "1 min. 5 sec. ");
  EXPECT_EQ(XmodemCpsText(1000, 0), "0.00");
  EXPECT_EQ(XmodemCpsText(1000, 3), "333.33");
  EXPECT_EQ(XmodemCpsText(2, 3), "0.66");
  EXPECT_DOUBLE_EQ(XmodemElapsed(86399.5, 0.75), 1.25);  // across midnight
  EXPECT_EQ(XmodemTitle(true, true, false), "| Xmodem/CRC Download ");
  EXPECT_EQ(XmodemTitle(false, false, false), "| XModem Checksum Upload ");
}

}  // namespace
}  // namespace tolvan
