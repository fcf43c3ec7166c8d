// The emulation's process-wide state in one place: the window table, the
// settings the terminal types choose, the interpreters' current handler and
// buffers, tab stops, the note queue shared with the timer tick, and the
// limits that keep remote input bounded. A machine reset starts it afresh;
// ResetEmulationState() does so on a running machine.
#pragma once
#include <array>
#include <cstdint>

#include "emulation/emu_hooks.h"

namespace tolvan::emu {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
inline constexpr int kWindowCount = 256;
inline constexpr int kTabStopColumns = 132;
inline constexpr int kAnsiParams = 10;
inline constexpr int kCommandArgs = 6;  // the window definition takes six
inline constexpr int kPatternBytes = 255;
inline constexpr int kMaxPatternNesting = 25;
inline constexpr int kNoteQueueEntries = 100;

// Bounds on what one top-level AVATAR pattern repeat may make the terminal
// do: bytes fed (and characters repeated) during its expansion, pause time,
// and reply bytes. Without them nested repeats grow as 255^depth.
inline constexpr uint32_t kMaxRepeatWork = 16384;
inline constexpr uint32_t kMaxRepeatPauseTenths = 36000;
inline constexpr uint32_t kMaxRepeatReplyBytes = 512;

// Bits of EmuWindow::modes.
namespace mode {
inline constexpr uint8_t kWrapMask = 0x03;
inline constexpr uint8_t kStyleMask = 0x0C;
inline constexpr uint8_t kStyleNormal = 0x04;
inline constexpr uint8_t kStyleBlock = 0x08;
inline constexpr uint8_t kReversed = 0x10;       // right-to-left / bottom-to-top
inline constexpr uint8_t kReversedLines = 0x20;  // next line above / to the left
inline constexpr uint8_t kInsert = 0x40;
inline constexpr uint8_t kVertical = 0x80;
}  // namespace mode

// One text window; positions of the edges are absolute, the cursor is
// relative to the window (1 ... width, 1 ... height).
struct EmuWindow {
  uint8_t left, top, right, bottom;
  uint8_t cursorX, cursorY;
  uint8_t modes;
  uint8_t attr, clearAttr;
  uint8_t cursorLock, cursorOwner;

  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

// The interpreters' states: which procedure the next received byte goes to.
enum class Handler : uint8_t {
  kAnsiGround,
  kAnsiEscape,
  kAnsiCsi,
  kAvtGround,
  kAvtCommand,
  kAvtArgs,
  kAvtPattern,
  kAvtEscape,
};

// Prefix states of the dispatcher while AVATAR level 1 is off.
enum class Prefix : uint8_t { kNone = 0, kCtrlVCtrlQ = 1, kCtrlV = 2 };

struct NoteEntry {
  uint16_t frequency;  // Hz, 0 = silence
  uint8_t duration;    // units of two timer ticks
};

// Tones for the timer tick. Entries are numbered 1..100; head is written by
// the tick only, tail by QueueTone only.
struct NoteQueue {
  std::array<NoteEntry, kNoteQueueEntries + 1> entries{};  // [0] unused
  uint8_t head = 1, tail = 1;
  uint8_t remaining = 0;     // units left of the sounding tone
  bool speakerOn = false;
  bool tickToggle = false;
  uint16_t lastFrequency = 0;
  uint8_t lastEntry = 0;     // entry number of the tone queued last (0 = none)
  uint8_t playingEntry = 0;  // entry number the tick started last (0 = none)
};

inline constexpr char kIdentification[] = "AVT1, TOLVAN 1.0\r";

struct EmuState {
  std::array<EmuWindow, kWindowCount> windows{};
  uint8_t current = 0;
  EmuHooks hooks{};

  // Terminal type settings.
  bool ansiFallback = false;
  bool ansiBbs = false;
  bool level1 = true;
  bool dleQuoting = true;
  bool dlePending = false;
  bool destructiveBackspace = true;

  // Interpreter state.
  Handler handler = Handler::kAvtGround;
  Prefix prefix = Prefix::kNone;
  uint8_t introducer = 0;       // 22 for Ctrl-V commands, 25 for Ctrl-Y
  uint8_t command = 0;
  std::array<uint8_t, kCommandArgs> args{};
  uint8_t argsExpected = 0;     // argument bytes still to come
  uint8_t argsReceived = 0;
  uint8_t escapeLast = 0;       // restricted escape: 0, '[' or '2'

  // ANSI.
  std::array<uint8_t, kAnsiParams> params{};
  uint8_t paramIndex = 1;       // 1 ... 10
  bool reverseVideo = false;
  uint8_t savedX = 1, savedY = 1;
  std::array<bool, kTabStopColumns + 1> tabStops{};  // [1] ... [132]

  // Pattern repeat: the pattern being collected, the nesting level, and the
  // bounds of the top-level repeat being expanded.
  std::array<uint8_t, kPatternBytes> pattern{};
  uint8_t patternLength = 0;
  uint8_t patternFilled = 0;
  bool patternDiscard = false;  // nested too deep: read and drop it
  uint8_t nesting = 0;
  uint8_t expansionDepth = 0;
  uint32_t repeatWork = 0;
  uint32_t repeatPause = 0;
  uint32_t repeatReply = 0;

  uint16_t biosCursorShape = 0x0607;
  std::array<char, sizeof(kIdentification)> identification{};

  NoteQueue notes;
  bool noteTimerInstalled = false;
  bool desqview = false;
};

// The one instance (defined inline so that every access is a plain load).
inline EmuState g_emuState;
inline EmuState& State() { return g_emuState; }
// The emulation afresh on a running machine (the fuzzer, between inputs):
// the note timer removed when installed, every setting as before
// EmuStartup, the default hooks, and EmuReset(80, 25).
void ResetEmulationState();

// The current window, and window 0 on which the ANSI interpreter works.
inline EmuWindow& CurrentWindow() { return State().windows[State().current]; }
inline EmuWindow& Window0() { return State().windows[0]; }

}  // namespace tolvan::emu
