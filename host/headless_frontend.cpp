// The scripted front end used by tests.
#include "host/headless_frontend.h"

#include <algorithm>
#include <utility>

#include "host/cp437.h"
#include "host/key_decoder.h"
#include "host/scan_codes.h"
#include "host/video_state.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/mouse.h"
#include "platform/utf8.h"

namespace host {
namespace {

// The buffer is a ring in the BIOS data area, and equal head and tail pointers mean that no key is
// waiting.
bool KeyboardBufferEmpty() {
  return pc::PeekW(pc::bda::kSegment, pc::bda::kKbdHead) ==
         pc::PeekW(pc::bda::kSegment, pc::bda::kKbdTail);
}

// Test text in UTF-8 (with non-ASCII characters) becomes CP437; anything
// else is taken as CP437 bytes already.
std::string AsCp437(const std::string& text) {
  // Tracked apart from validity because pure ASCII is also valid UTF-8 but needs no conversion.
  bool non_ascii = false;
  size_t pos = 0;
  char32_t cp = 0;
  while (pos < text.size()) {
    if (static_cast<uint8_t>(text[pos]) >= 0x80) non_ascii = true;
    // One malformed sequence makes the whole text count as CP437: a lone byte 0xB3 is no valid
    // UTF-8, so it comes back unchanged.
    if (!pc::utf8::Decode(text, pos, cp)) return text;
  }
  return non_ascii ? Utf8ToCp437(text) : text;
}

bool ValidCell(int x, int y) { return x >= 1 && x <= kScreenColumns && y >= 1 && y <= kScreenRows; }

}  // namespace

HeadlessFrontEnd::HeadlessFrontEnd() = default;

// ---- Script ----

void HeadlessFrontEnd::Key(uint8_t scan, uint8_t ch) {
  // The codes are captured by value, since the step runs long after this call has returned.
  steps_.push_back({[scan, ch] { pc::keyboard::PushKey(scan, ch); }, StepKind::kKey});
}

void HeadlessFrontEnd::Type(const std::string& text) {
  // Converting before the loop makes each byte one key; a multi-byte UTF-8 character would
  // otherwise become several.
  for (char c : AsCp437(text)) {
    const auto ch = static_cast<uint8_t>(c);
    Key(scan::ForAscii(ch), ch);
  }
}

void HeadlessFrontEnd::Enter() { Key(scan::kEnter, '\r'); }
void HeadlessFrontEnd::Escape() { Key(scan::kEsc, 0x1B); }
void HeadlessFrontEnd::Tab() { Key(scan::kTab, '\t'); }
// Character 0 with the Tab scan code is what tells Shift-Tab from Tab.
void HeadlessFrontEnd::ShiftTab() { Key(scan::kTab, 0); }
void HeadlessFrontEnd::Backspace() { Key(scan::kBackspace, 0x08); }

void HeadlessFrontEnd::Alt(char key) {
  const uint8_t s = scan::ForAlt(static_cast<uint8_t>(key));
  // Thrown while the script is being written, so a bad key shows up at the call that asked for it
  // and not later in the run.
  if (s == 0) throw std::invalid_argument(std::string("HeadlessFrontEnd::Alt: no Alt form for '") + key + "'");
  Key(s, 0);
}

void HeadlessFrontEnd::Ctrl(char letter) {
  const auto c = static_cast<uint8_t>(letter);
  if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
    throw std::invalid_argument(std::string("HeadlessFrontEnd::Ctrl: not a letter: '") + letter + "'");
  }
  // Keeping the low five bits gives the control character for either case: 'c' (0x63) and 'C'
  // (0x43) both become 3.
  Key(scan::ForAscii(c), static_cast<uint8_t>(c & 0x1F));
}

void HeadlessFrontEnd::Function(int n) {
  if (n >= 1 && n <= 10) {
    // F1 to F10 have consecutive scan codes; F11 and F12 do not follow on from F10, hence their
    // own branch.
    Key(static_cast<uint8_t>(scan::kF1 + n - 1), 0);
  } else if (n == 11 || n == 12) {
    Key(n == 11 ? scan::kF11 : scan::kF12, 0);
  } else {
    throw std::invalid_argument("HeadlessFrontEnd::Function: F" + std::to_string(n));
  }
}

void HeadlessFrontEnd::Terminal(std::string_view bytes) {
  KeyDecoder decoder;
  std::vector<DecodedInput> inputs;
  decoder.Feed(bytes, inputs);
  // Feed holds back input that might still grow, such as a trailing ESC. Timeout settles it, so
  // "\x1B" alone becomes the Esc key.
  decoder.Timeout(inputs);
  for (const DecodedInput& in : inputs) {
    if (in.kind == DecodedInput::Kind::kKey) {
      Key(in.scan, in.ch);
    } else {
      // Only the upper bounds need limiting here, as the decoder already raises columns and rows
      // below 1 to 1.
      Mouse(std::min(in.column, kScreenColumns), std::min(in.row, kScreenRows), in.buttons);
    }
  }
}

void HeadlessFrontEnd::Mouse(int column, int row, uint8_t buttons) {
  steps_.push_back(
      {[column, row, buttons] { pc::mouse::HostEvent(column, row, buttons); }, StepKind::kMouse});
}

void HeadlessFrontEnd::Click(int column, int row, uint8_t button) {
  Mouse(column, row, button);
  Mouse(column, row, 0);
}

void HeadlessFrontEnd::DoubleClick(int column, int row) {
  Click(column, row);
  Click(column, row);
}

void HeadlessFrontEnd::Then(std::function<void()> step) {
  steps_.push_back({std::move(step), StepKind::kThen});
}

void HeadlessFrontEnd::OnStallDo(std::function<void()> handler) { stall_ = std::move(handler); }

// Needs a non-empty queue; both callers check that first. Moving the function into a local keeps
// it alive while it runs, although its queue entry is already gone.
void HeadlessFrontEnd::RunFront() {
  // Taken off the queue first: the step may add steps of its own.
  std::function<void()> run = std::move(steps_.front().run);
  steps_.pop_front();
  ++steps_run_;
  run();
}

// Runs at most one step per call. A Then step at the front holds back everything queued behind it
// until OnStall runs it.
void HeadlessFrontEnd::PollInput() {
  if (steps_.empty()) return;
  const StepKind kind = steps_.front().kind;
  if (kind == StepKind::kThen) return;
  // Mouse steps skip this test, so a mouse step can run while an earlier key is still unread.
  if (kind == StepKind::kKey && !KeyboardBufferEmpty()) return;
  RunFront();
}

// Runs the front step whatever its kind, without PollInput's checks. Only stalls that find the
// script empty are counted in stalls_.
bool HeadlessFrontEnd::OnStall() {
  if (!steps_.empty()) {
    RunFront();
    return true;
  }
  ++stalls_;
  if (!stall_) {
    throw ScriptExhausted("the program waits for input, but the test script has no steps left (" +
                          std::to_string(steps_run_) + " steps ran). Screen:\n" + Dump());
  }
  stall_();
  // The handler may have queued steps or pushed keys straight into the BIOS buffer; either one
  // counts as new input.
  return !steps_.empty() || !KeyboardBufferEmpty();
}

void HeadlessFrontEnd::Tone(unsigned hz) { tones_.push_back(hz); }

// ---- Screen ----

std::string HeadlessFrontEnd::Row(int row) const { return Text(1, kScreenColumns, row); }

std::string HeadlessFrontEnd::RowUtf8(int row) const { return Cp437ToUtf8(Row(row)); }

// Columns outside the screen are clipped, and a row outside it or x1 beyond x2 gives an empty
// string. Each cell is two bytes, character then attribute, so column 3 of row 2 is read at offset
// 160 + 4 = 164.
std::string HeadlessFrontEnd::Text(int x1, int x2, int row) const {
  std::string text;
  if (row < 1 || row > kScreenRows) return text;
  x1 = std::max(x1, 1);
  x2 = std::min(x2, kScreenColumns);
  const uint8_t* cells = TextCells() + (row - 1) * kScreenColumns * 2;
  for (int x = x1; x <= x2; ++x) text.push_back(static_cast<char>(cells[(x - 1) * 2]));
  return text;
}

// Unlike Text, a position off the screen throws, since no byte value could signal it.
uint8_t HeadlessFrontEnd::Char(int x, int y) const {
  if (!ValidCell(x, y)) throw std::out_of_range("HeadlessFrontEnd::Char: no cell " + std::to_string(x) + "," + std::to_string(y));
  return TextCells()[((y - 1) * kScreenColumns + (x - 1)) * 2];
}

// The attribute follows its character: column 3 of row 2 is at (80 + 2) * 2 + 1 = 165.
uint8_t HeadlessFrontEnd::Attr(int x, int y) const {
  if (!ValidCell(x, y)) throw std::out_of_range("HeadlessFrontEnd::Attr: no cell " + std::to_string(x) + "," + std::to_string(y));
  return TextCells()[((y - 1) * kScreenColumns + (x - 1)) * 2 + 1];
}

// Searches from the top, one row at a time, so text that runs over a row's end is not found.
int HeadlessFrontEnd::FindRow(const std::string& text) const {
  for (int row = 1; row <= kScreenRows; ++row) {
    if (FindColumn(text, row) != 0) return row;
  }
  return 0;
}

int HeadlessFrontEnd::FindColumn(const std::string& text, int row) const {
  // Both sides are CP437, one byte per cell, so the match offset is the column less one. Searching
  // the UTF-8 form would miscount after a non-ASCII character.
  const size_t at = Row(row).find(AsCp437(text));
  return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

std::string HeadlessFrontEnd::Dump() const {
  std::string out = "   +" + std::string(kScreenColumns, '-') + "+\n";
  for (int row = 1; row <= kScreenRows; ++row) {
    std::string number = std::to_string(row);
    out += std::string(3 - number.size(), ' ') + number + "|" + RowUtf8(row) + "|\n";
  }
  out += "   +" + std::string(kScreenColumns, '-') + "+\n";
  if (CursorHidden()) {
    out += "   cursor hidden\n";
  } else {
    out += "   cursor at column " + std::to_string(CursorColumn()) + ", row " +
           std::to_string(CursorRow()) + "\n";
  }
  return out;
}

// ReadHardwareCursor counts from 0, the script's coordinates from 1.
int HeadlessFrontEnd::CursorColumn() const { return ReadHardwareCursor().column + 1; }
int HeadlessFrontEnd::CursorRow() const { return ReadHardwareCursor().row + 1; }
bool HeadlessFrontEnd::CursorHidden() const {
  return ReadHardwareCursor().shape == HardwareCursor::Shape::kHidden;
}

}  // namespace host
