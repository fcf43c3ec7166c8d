// A plain 80 x 25 array behind the emulation's hooks, for the interpreter
// tests: every hook acts on the array cell by cell, records the cursor,
// replies, pauses and keyboard flushes, and fails the test when it is given
// a cell outside the screen or a box with its corners the wrong way round.
// Also the terminal-type set-ups the terminal program makes.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "emulation/emu_state.h"
#include "emulation/emulation.h"
#include "platform/machine.h"

namespace tolvan::test {

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 7;
};

struct FakeScreen {
  Cell cells[25][80];
  int cursorX = 1, cursorY = 1;
  std::string replies;
  std::vector<uint16_t> pauses;
  int flushes = 0;

  Cell& at(int x, int y) { return cells[y - 1][x - 1]; }
  std::string Text(int x1, int x2, int y) {
    std::string s;
    for (int x = x1; x <= x2; ++x) s += static_cast<char>(at(x, y).ch);
    return s;
  }
  std::string Row(int y) { return Text(1, 80, y); }
  std::string Attrs(int x1, int x2, int y) {
    std::string s;
    for (int x = x1; x <= x2; ++x) s += static_cast<char>(at(x, y).attr);
    return s;
  }
};

inline FakeScreen& Screen() {
  static FakeScreen screen;
  return screen;
}

namespace fake {

inline bool CellOk(int x, int y) { return x >= 1 && x <= 80 && y >= 1 && y <= 25; }
inline bool BoxOk(int x1, int y1, int x2, int y2) {
  return CellOk(x1, y1) && CellOk(x2, y2) && x1 <= x2 && y1 <= y2;
}

inline void WriteCell(uint8_t x, uint8_t y, uint8_t attr, uint8_t ch) {
  if (!CellOk(x, y)) {
    ADD_FAILURE() << "write cell off screen " << int(x) << "," << int(y);
    return;
  }
  Screen().at(x, y) = {ch, attr};
}

inline void GotoXY(uint8_t x, uint8_t y) {
  if (!CellOk(x, y)) {
    ADD_FAILURE() << "goto off screen " << int(x) << "," << int(y);
    return;
  }
  Screen().cursorX = x;
  Screen().cursorY = y;
}

inline void Fill(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t attr, uint8_t ch) {
  if (!BoxOk(x1, y1, x2, y2)) {
    ADD_FAILURE() << "fill box " << int(x1) << "," << int(y1) << "-" << int(x2) << "," << int(y2);
    return;
  }
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) Screen().at(x, y) = {ch, attr};
}

inline void Recolour(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t attr) {
  if (!BoxOk(x1, y1, x2, y2)) {
    ADD_FAILURE() << "recolour box " << int(x1) << "," << int(y1) << "-" << int(x2) << "," << int(y2);
    return;
  }
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) Screen().at(x, y).attr = attr;
}

// One cell at a time: the source of each cell of the box, or a blank.
inline void Scroll(uint8_t dir, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t n,
                   uint8_t attr) {
  if (!BoxOk(x1, y1, x2, y2) || dir < 1 || dir > 4) {
    ADD_FAILURE() << "scroll " << int(dir) << " box " << int(x1) << "," << int(y1) << "-"
                  << int(x2) << "," << int(y2);
    return;
  }
  const int w = x2 - x1 + 1, h = y2 - y1 + 1;
  int count = n == 0 ? (dir <= 2 ? h : w) : n;
  count = std::min(count, dir <= 2 ? h : w);
  const int dx = dir == 3 ? count : dir == 4 ? -count : 0;
  const int dy = dir == 1 ? count : dir == 2 ? -count : 0;
  std::vector<Cell> copy;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) copy.push_back(Screen().at(x, y));
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) {
      const int sx = x + dx, sy = y + dy;
      const bool inside = sx >= x1 && sx <= x2 && sy >= y1 && sy <= y2;
      Screen().at(x, y) = inside ? copy[static_cast<size_t>((sy - y1) * w + (sx - x1))]
                                 : Cell{' ', attr};
    }
}

inline void ReadCell(uint8_t x, uint8_t y, uint8_t& attr, uint8_t& ch) {
  if (!CellOk(x, y)) {
    ADD_FAILURE() << "read cell off screen";
    return;
  }
  attr = Screen().at(x, y).attr;
  ch = Screen().at(x, y).ch;
}

inline void Reply(std::string_view bytes) { Screen().replies += bytes; }
inline void Pause(uint16_t tenths) { Screen().pauses.push_back(tenths); }
inline void Flush() { ++Screen().flushes; }

}  // namespace fake

inline EmuHooks FakeHooks() {
  EmuHooks h{};
  h.reply = fake::Reply;
  h.writeCell = fake::WriteCell;
  h.gotoXY = fake::GotoXY;
  h.scroll = fake::Scroll;
  h.fill = fake::Fill;
  h.readCell = fake::ReadCell;
  h.recolour = fake::Recolour;
  h.pause = fake::Pause;
  h.flushKeyboard = fake::Flush;
  return h;
}

// The terminal types as the terminal program sets them up.
enum class Terminal { kTty, kAvt0, kAvt0Ansi, kAvt1, kAvt1Ansi, kAnsi, kAnsiBbs };

inline void StartTerminal(Terminal t) {
  pc::ResetMachine();
  Screen() = FakeScreen{};
  EmuSetHooks(FakeHooks());
  switch (t) {
    case Terminal::kTty: break;
    case Terminal::kAvt0: EmuSelectAvatar0(false); break;
    case Terminal::kAvt0Ansi: EmuSelectAvatar0(true); break;
    case Terminal::kAvt1: break;
    case Terminal::kAvt1Ansi: EmuSetAnsiFallback(true); break;
    case Terminal::kAnsi: EmuSelectAnsi(); break;
    case Terminal::kAnsiBbs: EmuSelectAnsi(); EmuSetAnsiBbs(true); break;
  }
}

inline void Feed(Terminal t, std::string_view bytes) {
  for (unsigned char b : bytes) {
    if (t == Terminal::kTty) EmuWriteChar(b);
    else EmuFeedByte(b);
  }
}

inline std::string Printable(std::string_view bytes) {
  std::string s;
  char buf[8];
  for (unsigned char b : bytes) {
    if (b >= 0x20 && b < 0x7F) {
      s += static_cast<char>(b);
    } else {
      std::snprintf(buf, sizeof buf, "\\x%02X", b);
      s += buf;
    }
  }
  return s;
}

// One case of a table: bytes in, a screen region (text and, when given,
// attributes) and the hardware cursor out.
struct ScreenCase {
  const char* name;
  Terminal terminal;
  std::string input;
  int x, y;                        // top-left of the region (absolute)
  std::vector<std::string> text;   // one string per row
  std::vector<std::string> attrs;  // one byte per cell; empty: not checked
  int cursorX = 0, cursorY = 0;    // 0: not checked
};

inline void RunScreenCase(const ScreenCase& c) {
  SCOPED_TRACE(std::string(c.name) + ": " + Printable(c.input));
  StartTerminal(c.terminal);
  Feed(c.terminal, c.input);
  for (size_t r = 0; r < c.text.size(); ++r) {
    const int y = c.y + static_cast<int>(r);
    const int x2 = c.x + static_cast<int>(c.text[r].size()) - 1;
    EXPECT_EQ(Printable(Screen().Text(c.x, x2, y)), Printable(c.text[r])) << "row " << y;
    if (r < c.attrs.size()) {
      EXPECT_EQ(Printable(Screen().Attrs(c.x, c.x + static_cast<int>(c.attrs[r].size()) - 1, y)),
                Printable(c.attrs[r]))
          << "attributes of row " << y;
    }
  }
  if (c.cursorX) {
    EXPECT_EQ(Screen().cursorX, c.cursorX);
    EXPECT_EQ(Screen().cursorY, c.cursorY);
  }
}

}  // namespace tolvan::test
