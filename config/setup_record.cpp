// Defaults and index tables of the configuration record.
#include "config/setup_record.h"

namespace tolvan {

// Turns the record's 1-based indices into line settings and builds the default record. Lookups
// test the range before subtracting 1, so baud index 6 reads element 5, 2400, while 0 or 13 gives
// the fallback. SetupToLine applies the same ranges but leaves a setting alone when its field is
// out of range, and CannotOpenPortText repeats its port range so that the message fits that case.
uint32_t BaudRateOf(int baud_index, uint32_t fallback) {
  return baud_index >= 1 && baud_index <= 12 ? BaudRateTable[baud_index - 1] : fallback;
}

char ParityLetterOf(int parity_index, char fallback) {
  return parity_index >= 1 && parity_index <= 5 ? ParityLetters[parity_index - 1] : fallback;
}

uint8_t DataBitsOf(int data_bits_index, uint8_t fallback) {
  return data_bits_index >= 1 && data_bits_index <= 4 ? DataBitsTable[data_bits_index - 1]
                                                       : fallback;
}

SetupRecord DefaultSetup() {
  // Zeroing leaves the strings not set below empty, such as DialSuffix, EditorProgram and the
  // macros, with length 0.
  SetupRecord r{};
  // Index 6 is 2400 baud.
  r.BaudIndex = 6;
  r.ParityIndex = 1;
  r.DataBitsIndex = 1;
  r.StopBitsIndex = 1;
  r.ComPort = 1;
  r.TerminalType = 7;
  r.StatusBar = 1;
  r.Echo = 2;
  r.Reserved8 = r.Reserved9 = r.Reserved10 = 1;
  r.XonXoff = 1;
  r.CtsRts = 1;
  r.DsrDtr = 2;
  r.Reserved14 = 1;
  r.AutoZmodem = 1;
  r.HangUpPrompt = 1;
  r.DefaultUsageLog = 1;
  r.DtrHangUp = 1;
  r.ScrollBackBuffer = 10;
  r.CaptureFileBuffer = 1;
  r.DialTime = 30;
  r.RedialPause = 1;
  r.InitString = "ATZ";
  r.DialPrefix = "ATDT";
  r.ConnectString = "CONNECT";
  r.HangUpString = "~~~+++~~~ATH0";
  const char* no_connect[4] = {"NO DIAL TONE", "VOICE", "BUSY", "NO CARRIER"};
  for (int i = 0; i < 4; ++i) r.NoConnectStrings[i] = no_connect[i];
  r.DownloadDir = "C:\\TOLVAN";
  r.UploadDir = "C:\\TOLVAN";
  r.CaptureFile = "C:\\TOLVAN\\TOLVAN.CAP";
  r.UsageLogFile = "C:\\TOLVAN\\TOLVAN.USE";
  r.ImageDir = "C:\\TOLVAN\\";
  const char* archivers[5] = {"ZIP", "ARC", "LHA", "PAK", "ZOO"};
  // Archivers and unarchivers get the same five names: i = 1 and i = 6 are both "ARC".
  for (int i = 0; i < 10; ++i) r.ArchiverNames[i] = archivers[i % 5];
  return r;
}

std::string CannotOpenPortText(const SetupRecord& r) {
  if (r.ComPort >= 1 && r.ComPort <= 4) return "Cannot open serial port.";
  // to_string takes the byte as an integer, so a ComPort of 9 prints as "9" and not as a
  // character.
  return "Cannot open serial port: Comports in setup.sls is " + std::to_string(r.ComPort) +
         ", out of range (1 to 4).";
}

// Fields are judged one by one, so a bad one does not hold back the rest. The defaults applied to
// LineSettings{} give 2400 baud, parity N, 8 data bits, 1 stop bit and port 1.
void SetupToLine(const SetupRecord& r, LineSettings& s) {
  auto in = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
  if (in(r.BaudIndex, 1, 12)) s.speed = BaudRateTable[r.BaudIndex - 1];
  if (in(r.ParityIndex, 1, 5)) s.parity = ParityLetters[r.ParityIndex - 1];
  if (in(r.DataBitsIndex, 1, 4)) s.data_bits = DataBitsTable[r.DataBitsIndex - 1];
  if (in(r.StopBitsIndex, 1, 2)) s.stop_bits = r.StopBitsIndex;
  if (in(r.ComPort, 1, 4)) s.port = r.ComPort;
  auto flow = [&](uint8_t field, char& out) {
    // 1 becomes 'Y' and 2 becomes 'N'; a 0 or 3 leaves the flag as it was.
    if (in(field, 1, 2)) out = field == 1 ? 'Y' : 'N';
  };
  flow(r.XonXoff, s.xon_xoff);
  flow(r.CtsRts, s.cts_rts);
  flow(r.DsrDtr, s.dsr_dtr);
}

}  // namespace tolvan
