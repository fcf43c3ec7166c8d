// The scrolling view (see text_scroller.h).
//
// Auto-scroll runs until the last line is on screen, and the key that stops
// it is read whole, so the second byte of an extended key is not taken for
// a command of its own.
#include "viewer/text_scroller.h"

#include <algorithm>

#include "platform/bios.h"
#include "platform/runtime.h"
#include "viewer/viewer_console.h"

namespace qs {

// Shows a window onto numbered lines and moves it by keys. Run draws the last page, then loops
// over status, one key and Command, whose moves change topLine or leftColumn and repaint through
// DrawLine; a key Command rejects ends the loop. Lines and columns count from 1, and topLine is
// the line on the first row. The auto-scroll delay is one static value, so a speed chosen in one
// scroller holds in the next.
uint16_t& AutoScrollDelay() {
  static uint16_t delay = kInitialAutoScrollDelay;
  return delay;
}

TextScroller::TextScroller(int left_, int top_, int right_, int bottom_)
    : left(left_), top(top_), right(right_), bottom(bottom_),
      rows(bottom_ - top_ + 1), columns(right_ - left_ + 1) {}

std::string TextScroller::GetLine(int32_t) { return {}; }

void TextScroller::DrawLine(int row) {
  const std::string text = GetLine(topLine + row - 1);
  // substr throws when its start is past the end, so a line shorter than leftColumn becomes empty
  // here; the padding below then blanks what the row showed before.
  std::string shown = static_cast<size_t>(leftColumn) <= text.size()
                          ? text.substr(static_cast<size_t>(leftColumn - 1), static_cast<size_t>(columns))
                          : std::string();
  shown.resize(static_cast<size_t>(columns), ' ');
  const int y = top + row - 1;
  if (y == 25) shown.pop_back();
  PutCells(left, y, shown);
}

void TextScroller::Redraw() {
  for (int row = 1; row <= rows; ++row) DrawLine(row);
}

void TextScroller::ShowEnd() {
  topLine = lineCount >= rows ? lineCount - rows + 1 : 1;
  Redraw();
}

int TextScroller::Run() {
  ShowEnd();
  for (;;) {
    DrawStatus();
    const int key = ReadKeyCode();
    if (!Command(key)) return key;
  }
}

bool TextScroller::Command(int key) {
  switch (key) {
    case keys::kF1: ShowHelp(); break;
    case keys::kDown: LineDown(); break;
    case keys::kUp: LineUp(); break;
    case keys::kRight: MoveRight(1); break;
    case keys::kLeft: MoveLeft(1); break;
    case keys::kCtrlRight: MoveRight(8); break;
    case keys::kCtrlLeft: MoveLeft(8); break;
    case keys::kPgUp: PageUp(); break;
    case keys::kPgDn: PageDown(); break;
    case keys::kHome: Home(); break;
    case keys::kEnd: ShowEnd(); break;
    case 'A': case 'a': AutoScroll(); break;
    case 'F': case 'f': Search(false); break;
    case 'C': case 'c': Search(true); break;
    case 'N': case 'n': FindNext(); break;
    default: return false;
  }
  return true;
}

void TextScroller::LineDown() {
  if (topLine + rows - 1 >= lineCount) return;
  ++topLine;
  // The scroll moves the rows that stay visible, so only the new bottom line is drawn. The BIOS
  // window counts from 0, hence the - 1. A single row has nothing to keep and is just redrawn.
  if (rows > 1)
    pc::bios::ScrollUp(1, pc::rt::TextAttr(), static_cast<uint8_t>(left - 1), static_cast<uint8_t>(top - 1),
                       static_cast<uint8_t>(right - 1), static_cast<uint8_t>(bottom - 1));
  DrawLine(rows);
}

void TextScroller::LineUp() {
  if (topLine <= 1) return;
  --topLine;
  if (rows > 1)
    pc::bios::ScrollDown(1, pc::rt::TextAttr(), static_cast<uint8_t>(left - 1), static_cast<uint8_t>(top - 1),
                         static_cast<uint8_t>(right - 1), static_cast<uint8_t>(bottom - 1));
  DrawLine(1);
}

void TextScroller::MoveRight(int by) {
  // With 80 columns leftColumn stops at 175.
  leftColumn = std::min(leftColumn + by, kMaxLeftColumnSpan - columns);
  Redraw();
}

void TextScroller::MoveLeft(int by) {
  leftColumn = std::max(leftColumn - by, 1);
  Redraw();
}

void TextScroller::PageUp() {
  topLine = rows < topLine ? topLine - rows : 1;
  Redraw();
}

void TextScroller::PageDown() {
  if (int64_t{lineCount} >= int64_t{topLine} + 2 * rows) {
    topLine += rows;
    Redraw();
  } else {
    ShowEnd();
  }
}

void TextScroller::Home() {
  topLine = 1;
  leftColumn = 1;
  Redraw();
}

bool TextScroller::LastLineShown() const { return int64_t{topLine} + rows - 1 >= lineCount; }

void TextScroller::AutoScroll() {
  while (!LastLineShown()) {
    if (pc::rt::KeyPressed()) {
      const uint8_t ch = pc::rt::ReadKey();
      if (ch >= '0' && ch <= '9') {
        // '0' gives 150 ms, '4' the initial 750 and '9' 1500; scrolling goes on at the new speed.
        AutoScrollDelay() = static_cast<uint16_t>((ch - '0' + 1) * 150);
        continue;
      }
      if (ch == 0) pc::rt::ReadKey();
      return;
    }
    LineDown();
    DrawStatus();
    // A key ends the wait but stays unread, so the KeyPressed test at the top of the loop finds
    // it.
    WaitForKeyOrTime(AutoScrollDelay());
  }
}

void TextScroller::Search(bool withCase) {
  searchText.clear();
  std::string answer = Prompt("Search for:");
  searchText = answer.substr(0, kMaxSearchText);
  caseSensitive = withCase ? 1 : 0;
  // FindNext folds each line the same way before it compares.
  if (!withCase) searchText = UpperAscii(searchText);
  FindNext();
}

void TextScroller::FindNext() {
  if (searchText.empty()) return;
  const std::string quoted = "\"" + searchText + "\"";
  Message("Searching forward for " + quoted);
  // Starting below topLine lets a repeat move past the match just found; the search does not wrap
  // to the start.
  for (int32_t i = topLine + 1; i <= lineCount && i > topLine; ++i) {
    const std::string text = caseSensitive ? GetLine(i) : UpperAscii(GetLine(i));
    if (text.find(searchText) != std::string::npos) {
      topLine = i;
      Redraw();
      return;
    }
  }
  Message(quoted + " Not Found.  Press any key");
  ReadKeyCode();
}

}  // namespace qs
