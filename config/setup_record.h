// The configuration record: the one 2765-byte record of "setup.sls", its
// defaults, and the tables that turn its index fields into line settings.
#pragma once
#include <cstddef>
#include <cstdint>

#include "config/record_types.h"

namespace tolvan {

#pragma pack(push, 1)
struct SetupRecord {
  uint8_t BaudIndex;        // 1..12 into BaudRateTable
  uint8_t ParityIndex;      // 1 None, 2 Even, 3 Odd, 4 Mark, 5 Space
  uint8_t DataBitsIndex;    // 1..4 into DataBitsTable
  uint8_t StopBitsIndex;    // 1 or 2
  uint8_t ComPort;          // 1..4
  uint8_t TerminalType;     // 1 TTY, 2 AVT0+, 3 AVT0+/ANSI, 4 AVT1, 5 AVT1/ANSI, 6 ANSI, 7 ANSI-BBS
  uint8_t StatusBar;        // On/Off fields: 1 On, 2 Off
  uint8_t Echo;
  uint8_t Reserved8, Reserved9, Reserved10;
  uint8_t XonXoff;
  uint8_t CtsRts;
  uint8_t DsrDtr;
  uint8_t Reserved14;
  uint8_t AutoZmodem;
  PString<20> ReservedString16;
  PString<20> ReservedString37;
  uint8_t HangUpPrompt;
  uint8_t DefaultUsageLog;
  uint8_t DtrHangUp;
  Int16LE ScrollBackBuffer;
  Int16LE CaptureFileBuffer;
  Int16LE DialTime;
  Int16LE RedialPause;
  PString<40> InitString;
  PString<20> DialPrefix;
  PString<20> DialSuffix;
  PString<20> ConnectString;
  PString<20> HangUpString;
  PString<20> NoConnectStrings[4];
  PString<80> DownloadDir;
  PString<80> UploadDir;
  PString<80> CaptureFile;
  PString<80> UsageLogFile;
  PString<80> DosDirProgram;
  PString<80> ImageDir;
  PString<80> EditorProgram;
  PString<80> Macros[10];
  PString<8> ArchiverNames[10];     // 1..5 archivers, 6..10 unarchivers
  PString<80> ArchiverPrograms[10];
  PString<20> ArchiverFlags[10];
};
#pragma pack(pop)

inline constexpr size_t kSetupRecordSize = 2765;
static_assert(sizeof(SetupRecord) == kSetupRecordSize);
static_assert(offsetof(SetupRecord, ReservedString16) == 16);
static_assert(offsetof(SetupRecord, HangUpPrompt) == 58);
static_assert(offsetof(SetupRecord, ScrollBackBuffer) == 61);
static_assert(offsetof(SetupRecord, InitString) == 69);
static_assert(offsetof(SetupRecord, DialPrefix) == 110);
static_assert(offsetof(SetupRecord, HangUpString) == 173);
static_assert(offsetof(SetupRecord, NoConnectStrings) == 194);
static_assert(offsetof(SetupRecord, DownloadDir) == 278);
static_assert(offsetof(SetupRecord, ImageDir) == 683);
static_assert(offsetof(SetupRecord, Macros) == 845);
static_assert(offsetof(SetupRecord, ArchiverNames) == 1655);
static_assert(offsetof(SetupRecord, ArchiverPrograms) == 1745);
static_assert(offsetof(SetupRecord, ArchiverFlags) == 2555);

// Index tables (1-based in the record; element 0 here is index 1).
inline constexpr uint32_t BaudRateTable[12] = {110,   150,   300,   600,   1200,  2400,
                                               4800,  9600,  19200, 38400, 57600, 115000};
inline constexpr char ParityLetters[5] = {'N', 'E', 'O', 'M', 'S'};
inline constexpr uint8_t DataBitsTable[4] = {8, 7, 6, 5};

// Looks an index up; out-of-range indices give the fallback.
uint32_t BaudRateOf(int baud_index, uint32_t fallback = 9600);
char ParityLetterOf(int parity_index, char fallback = 'N');
uint8_t DataBitsOf(int data_bits_index, uint8_t fallback = 8);

// The defaults the first run writes.
SetupRecord DefaultSetup();

// The line settings of the running terminal.
struct LineSettings {
  uint32_t speed = 9600;
  uint8_t port = 2;
  char parity = 'N';
  uint8_t data_bits = 8;
  uint8_t stop_bits = 1;
  char xon_xoff = 'Y';
  char cts_rts = 'Y';
  char dsr_dtr = 'N';
};

// Applies every record field that is in range to settings; the others keep
// what settings held (start from LineSettings{} for the fallbacks).
void SetupToLine(const SetupRecord& record, LineSettings& settings);

// What to tell the user when the port of these settings does not open:
// "Cannot open serial port.", or, when the record's ComPort is out of range
// (the port opened was the fallback), which setting that is.
std::string CannotOpenPortText(const SetupRecord& record);

}  // namespace tolvan
