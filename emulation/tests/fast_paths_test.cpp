// The short paths of EmuFeedByte and the ANSI ground state against the
// byte tables alone: the same streams through both must make the same
// hook calls and leave the same state.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "emulation/avatar_interpreter.h"
#include "emulation/tests/fake_screen.h"
#include "emulation/tests/text_run_cases.h"
#include "emulation/tone_player.h"
#include "emulation/video_primitives.h"
#include "platform/bios.h"
#include "platform/memory.h"

namespace tolvan::test {
namespace {

// Every hook call as a line of text.
std::string& Log() {
  static std::string log;
  return log;
}

void Note(const char* what, std::initializer_list<int> values) {
  Log() += what;
  for (int v : values) Log() += " " + std::to_string(v);
  Log() += '\n';
}

EmuHooks LoggingHooks() {
  EmuHooks h = FakeHooks();
  h.writeCell = [](uint8_t x, uint8_t y, uint8_t attr, uint8_t ch) {
    Note("cell", {x, y, attr, ch});
    fake::WriteCell(x, y, attr, ch);
  };
  h.gotoXY = [](uint8_t x, uint8_t y) {
    Note("goto", {x, y});
    fake::GotoXY(x, y);
  };
  h.scroll = [](uint8_t dir, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t n, uint8_t attr) {
    Note("scroll", {dir, x1, y1, x2, y2, n, attr});
    fake::Scroll(dir, x1, y1, x2, y2, n, attr);
  };
  h.fill = [](uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t attr, uint8_t ch) {
    Note("fill", {x1, y1, x2, y2, attr, ch});
    fake::Fill(x1, y1, x2, y2, attr, ch);
  };
  h.recolour = [](uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t attr) {
    Note("recolour", {x1, y1, x2, y2, attr});
    fake::Recolour(x1, y1, x2, y2, attr);
  };
  h.reply = [](std::string_view bytes) {
    Log() += "reply " + Printable(bytes) + '\n';
  };
  h.pause = [](uint16_t tenths) { Note("pause", {tenths}); };
  return h;
}

// The state a later byte could depend on.
std::string StateText() {
  const emu::EmuState& s = emu::State();
  std::string t;
  const auto add = [&t](const void* p, size_t n) { t.append(static_cast<const char*>(p), n); };
  add(s.windows.data(), sizeof s.windows);
  for (int v : {int(s.current), int(s.level1), int(s.dleQuoting), int(s.dlePending), int(s.handler),
                int(s.prefix), int(s.introducer), int(s.command), int(s.argsExpected), int(s.argsReceived),
                int(s.escapeLast), int(s.paramIndex), int(s.reverseVideo), int(s.savedX), int(s.savedY),
                int(s.patternLength), int(s.patternFilled), int(s.nesting), int(s.notes.tail)})
    t += std::to_string(v) + ',';
  add(s.args.data(), s.args.size());
  add(s.params.data(), s.params.size());
  add(s.tabStops.data(), s.tabStops.size());
  add(s.pattern.data(), s.patternFilled);
  return t;
}

bool NoWait() { return false; }

struct Outcome {
  std::string log, state;
};

Outcome Play(Terminal t, const std::string& bytes, void (*feed)(uint8_t)) {
  StartTerminal(t);
  EmuSetHooks(LoggingHooks());
  emu::SetToneWait(NoWait);
  Log().clear();
  for (unsigned char b : bytes) feed(b);
  return {Log(), StateText()};
}

// Streams weighted towards what the short paths take and the bytes around
// them: text, ESC [, digits, ';', 'm', other CSI finals, control bytes,
// DLE, Ctrl-V and the AVATAR commands.
std::string Stream(std::mt19937& random, size_t length) {
  static const std::string kPieces[] = {
      "A",    "z",      " ",      "\xB0",  "\x1b",  "[",    "0",    "1",  "3",  "7",    "9",  ";",
      "m",    "H",      "J",      "K",     "A",     "C",    "n",    "s",  "u",  "@",    "?",  "\r",
      "\n",   "\b",     "\t",     "\x07",  "\x0c",  "\x10", "\x16", "\x19", "\x1c", "\x1d", "\x11",
      "\x01", "\x16\x01\x1e", "\x16\x08\x05\x0a", "\x16\x02", "\x19" "ab\x03", "\x1b[1;31m", "\x1b[2J"};
  std::uniform_int_distribution<size_t> pick(0, std::size(kPieces) - 1);
  std::string s;
  while (s.size() < length) s += kPieces[pick(random)];
  return s;
}

TEST(FastPaths, AgreeWithTheTablesAlone) {
  const Terminal terminals[] = {Terminal::kAvt0, Terminal::kAvt0Ansi, Terminal::kAvt1,
                                Terminal::kAvt1Ansi, Terminal::kAnsi, Terminal::kAnsiBbs};
  std::mt19937 random(24);
  for (Terminal t : terminals) {
    for (int i = 0; i < 200; ++i) {
      const std::string bytes = Stream(random, 40 + i * 4);
      const Outcome fast = Play(t, bytes, EmuFeedByte);
      const Outcome tables = Play(t, bytes, emu::FeedByteByTables);
      if (fast.log != tables.log || fast.state != tables.state) {
        const size_t differ = static_cast<size_t>(
            std::mismatch(fast.log.begin(), fast.log.end(), tables.log.begin(), tables.log.end()).first -
            fast.log.begin());
        const size_t line = fast.log.rfind('\n', differ);
        const size_t at = line == std::string::npos || differ == 0 ? 0 : line + 1;
        ADD_FAILURE() << "terminal " << static_cast<int>(t) << ", input " << Printable(bytes)
                      << "\nthe hook calls part at byte " << at << " of " << fast.log.size()
                      << (fast.log == tables.log ? " (the calls agree, the states do not)" : "")
                      << "\nshort paths: " << fast.log.substr(at, 80) << "\ntables alone: " << tables.log.substr(at, 80);
        return;
      }
    }
  }
}

// Text runs as the terminal gathers them: bytes that pass EmuPrintsAsText
// wait and go to EmuPrintText together before any other byte.
// For TTY EmuWritesAsText, EmuWriteText and EmuWriteChar.
void FeedInRuns(Terminal t, const std::string& bytes) {
  const bool tty = t == Terminal::kTty;
  std::vector<uint8_t> text;
  for (unsigned char b : bytes) {
    if (tty ? EmuWritesAsText(b) : EmuPrintsAsText(b)) {
      text.push_back(b);
      continue;
    }
    (tty ? EmuWriteText : EmuPrintText)(text.data(), text.size());
    text.clear();
    (tty ? EmuWriteChar : EmuFeedByte)(b);
  }
  (tty ? EmuWriteText : EmuPrintText)(text.data(), text.size());
}

// Gathered text drawn as a recorder of the screen draws it: each row
// EmuTextRowRoom promises written at once, every other byte on its own. A
// promised row must leave the BIOS cursor right of its last byte, having
// started right of the cell before its first, with the row's bytes in
// video memory. Returns the first row that did not, if any.
std::string FeedInRows(Terminal t, const std::string& bytes) {
  std::string broken;
  const bool tty = t == Terminal::kTty;
  const auto draw = tty ? EmuWriteText : EmuPrintText;
  std::vector<uint8_t> text;
  const auto rows = [&] {
    const uint8_t* p = text.data();
    for (size_t count = text.size(); count > 0;) {
      const size_t n = std::min(EmuTextRowRoom(tty), count);
      if (n == 0) {
        draw(p, 1);
        ++p, --count;
        continue;
      }
      uint8_t column0 = 0, row0 = 0, column1 = 0, row1 = 0;
      pc::bios::CursorPos(column0, row0);
      draw(p, n);
      pc::bios::CursorPos(column1, row1);
      bool kept = column1 == column0 + n && row1 == row0;
      for (size_t i = 0; kept && i < n; ++i) kept = pc::FarPtr(0xB800, (row0 * 80 + column0 + i) * 2)[0] == p[i];
      if (!kept && broken.empty())
        broken = std::to_string(n) + " bytes from column " + std::to_string(column0) + " of row " +
                 std::to_string(row0) + ", the cursor left at column " + std::to_string(column1) + " of row " +
                 std::to_string(row1);
      p += n, count -= n;
    }
    text.clear();
  };
  for (unsigned char b : bytes) {
    if (tty ? EmuWritesAsText(b) : EmuPrintsAsText(b)) {
      text.push_back(b);
      continue;
    }
    rows();
    (tty ? EmuWriteChar : EmuFeedByte)(b);
  }
  rows();
  return broken;
}

// The screen as the hooks left it: the fake screen and its cursor, or
// video memory and the BIOS cursor.
std::string ScreenText(bool video) {
  if (video) return VideoAndCursor();
  std::string t(reinterpret_cast<const char*>(Screen().cells), sizeof Screen().cells);
  return t + std::to_string(Screen().cursorX) + "," + std::to_string(Screen().cursorY);
}

TEST(FastPaths, TextRunsLeaveWhatByteByByteLeaves) {
  // Window 0 as the terminal has it, smaller than the screen, larger than
  // it (cells and cursor moves clipped one by one), without the cursor, and
  // for the window writer each wrap mode with insert, the other writing
  // directions and a locked cursor.
  std::mt19937 random(7);
  std::uniform_int_distribution<size_t> pick(0, std::size(kTextRunPieces) - 1);
  for (const TextRunSetup& setup : kTextRunSetups) {
    for (Terminal t : {Terminal::kAnsi, Terminal::kAvt1Ansi, Terminal::kAvt0, Terminal::kAvt1, Terminal::kTty}) {
      for (bool video : {false, true}) {
        for (int i = 0; i < 20; ++i) {
          std::string bytes;
          while (bytes.size() < 400u + i * 100u) bytes += kTextRunPieces[pick(random)];
          // Byte by byte, in runs, in the rows EmuTextRowRoom promises.
          std::string screens[3], states[3], broken;
          for (int runs = 0; runs < 3; ++runs) {
            StartTerminal(t);
            if (video) EmuSetHooks(VideoHooks());
            emu::SetToneWait(NoWait);
            setup.apply();
            if (runs == 2) broken = FeedInRows(t, bytes);
            else if (runs) FeedInRuns(t, bytes);
            else Feed(t, bytes);
            screens[runs] = ScreenText(video);
            states[runs] = StateText();
          }
          const std::string what = std::string(setup.name) + ", terminal " + std::to_string(int(t)) +
                                   (video ? ", video" : ", fake screen") + ", input " + Printable(bytes);
          EXPECT_EQ(broken, "") << what;
          for (int runs = 1; runs < 3; ++runs) {
            EXPECT_EQ(screens[runs], screens[0]) << what << (runs == 2 ? ", rows" : "");
            EXPECT_EQ(states[runs], states[0]) << what << (runs == 2 ? ", rows" : "");
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace tolvan::test
