// Raw text video memory access for the toolkit: cells, text, fills, frames,
// titles, lines and shadows, each cut to a clip area.
#include "ui/video.h"

#include <algorithm>

#include "platform/bios.h"
#include "platform/memory.h"
#include "platform/speaker.h"
#include "platform/cpu.h"
#include "ui/toolkit_state.h"

namespace ui::video {
namespace {

constexpr uint8_t kShadowAttr = 0x08;

// Vertical frame characters and their weight (1 single, 2 double).
int VerticalWeight(uint8_t ch) {
  // Mixed characters count by their vertical stroke alone: 0xC6 (╞) is single although its arm is
  // double, and 0xC7 (╟) is double. Corners are included, so a line can also join a frame there.
  switch (ch) {
    case 0xB3: case 0xC3: case 0xB4: case 0xC5: case 0xC6: case 0xB5: case 0xDA: case 0xBF:
    case 0xC0: case 0xD9: case 0xD5: case 0xB8: case 0xD4: case 0xBE:
      return 1;
    case 0xBA: case 0xCC: case 0xB9: case 0xCE: case 0xC7: case 0xB6: case 0xC9: case 0xBB:
    case 0xC8: case 0xBC: case 0xD6: case 0xB7: case 0xD3: case 0xBD:
      return 2;
    default:
      return 0;
  }
}

// Joint for a horizontal line of weight h meeting a vertical line of weight v.
uint8_t Joint(bool left_end, int h, int v) {
  // Expects v to be 1 or 2, so callers must rule out 0 first. A double line whose left end meets a
  // single frame gives 0xC6 (╞).
  if (v == 1) return h == 2 ? (left_end ? 0xC6 : 0xB5) : (left_end ? 0xC3 : 0xB4);
  return h == 2 ? (left_end ? 0xCC : 0xB9) : (left_end ? 0xC7 : 0xB6);
}

}  // namespace

// Areas that do not overlap give a result whose first edge lies past its last. Loops over such an
// area run zero times, so callers need no separate test for empty.
ScreenArea Intersect(const ScreenArea& a, const ScreenArea& b) {
  return {std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
}

// Coordinates count from 1, and each cell takes two bytes, character then attribute. On 80
// columns, column 3 of row 2 is at offset (80 + 2) * 2 = 164. Positions off the screen give null,
// which callers must check.
uint8_t* Cell(int x, int y) {
  if (x < 1 || x > kColumns || y < 1 || y > kRows) return nullptr;
  internal::EnsureStarted();
  return pc::FarPtr(internal::State().video_segment,
                    static_cast<uint16_t>(((y - 1) * kColumns + (x - 1)) * 2));
}

void Put(int x, int y, uint8_t attr, uint8_t ch, const ScreenArea& clip) {
  if (!Inside(clip, x, y)) return;
  uint8_t* cell = Cell(x, y);
  if (cell == nullptr) return;
  cell[0] = ch;
  // Attribute 0 means "keep the colour that is there", so black on black cannot be set this way.
  // PutAttr does store a 0.
  if (attr != 0) cell[1] = attr;
}

void PutAttr(int x, int y, uint8_t attr, const ScreenArea& clip) {
  if (!Inside(clip, x, y)) return;
  if (uint8_t* cell = Cell(x, y)) cell[1] = attr;
}

uint8_t CharAt(int x, int y) {
  const uint8_t* cell = Cell(x, y);
  return cell ? cell[0] : 0;
}

void CharsAt(int x, int y, int count, uint8_t* chars) {
  // Cells that all lie on the screen are read from their row at once.
  const uint8_t* row = x >= 1 && x + count - 1 <= kColumns ? Cell(x, y) : nullptr;
  // Cells off the screen read as 0. With 80 columns, 4 characters from column 79 take the slow
  // path and the last two come back as 0.
  for (int i = 0; i < count; ++i) chars[i] = row ? row[2 * i] : CharAt(x + i, y);
}

uint8_t AttrAt(int x, int y) {
  const uint8_t* cell = Cell(x, y);
  return cell ? cell[1] : 0;
}

void Write(int x, int y, uint8_t attr, std::string_view text, const ScreenArea& clip) {
  // The column moves on for clipped characters as well, so text starting left of the clip area
  // loses its beginning instead of shifting.
  for (unsigned char ch : text) Put(x++, y, attr, ch, clip);
}

void WriteHot(int x, int y, uint8_t attr, uint8_t hot, std::string_view text,
              const ScreenArea& clip) {
  bool in_hot = false;
  for (unsigned char ch : text) {
    // A tilde switches the colour and takes up no column: " ~O~K " fills four columns with only
    // the O hot. An unpaired tilde leaves the rest of the text hot.
    if (ch == '~') {
      in_hot = !in_hot;
      continue;
    }
    Put(x++, y, in_hot ? hot : attr, ch, clip);
  }
}

void Fill(int x1, int y1, int x2, int y2, uint8_t attr, uint8_t ch, const ScreenArea& clip) {
  // Cutting the box to the screen before the loops keeps them short however large the coordinates
  // are.
  ScreenArea a = Intersect({x1, y1, x2, y2}, Intersect(clip, kWholeScreen));
  for (int y = a.y1; y <= a.y2; ++y)
    for (int x = a.x1; x <= a.x2; ++x) Put(x, y, attr, ch);
}

void FillAttr(int x1, int y1, int x2, int y2, uint8_t attr, const ScreenArea& clip) {
  ScreenArea a = Intersect({x1, y1, x2, y2}, Intersect(clip, kWholeScreen));
  for (int y = a.y1; y <= a.y2; ++y)
    for (int x = a.x1; x <= a.x2; ++x) PutAttr(x, y, attr);
}

void Frame(int x1, int y1, int x2, int y2, uint8_t attr, int style, const ScreenArea& clip) {
  if (x2 < x1 || y2 < y1) return;
  const BoxChars b = BoxStyle(style);
  for (int x = x1 + 1; x < x2; ++x) {
    Put(x, y1, attr, b.top, clip);
    Put(x, y2, attr, b.bottom, clip);
  }
  for (int y = y1 + 1; y < y2; ++y) {
    Put(x1, y, attr, b.left, clip);
    Put(x2, y, attr, b.right, clip);
  }
  // The corners come last so that they win over the edges when the box is only one row or column
  // in size.
  Put(x1, y1, attr, b.top_left, clip);
  Put(x2, y1, attr, b.top_right, clip);
  Put(x1, y2, attr, b.bottom_left, clip);
  Put(x2, y2, attr, b.bottom_right, clip);
}

void Title(int x1, int y1, int x2, int y2, uint8_t attr, std::string_view title,
           const ScreenArea& clip, int reserve_left) {
  enum { kCentre, kLeft, kRight } align = kCentre;
  bool bottom = false;
  // Leading marks are taken off in any order, and the last alignment mark wins. "+_[ Esc ]"
  // becomes "[ Esc ]", centred on the bottom edge. A title therefore cannot begin with one of
  // these characters.
  while (!title.empty()) {
    char c = title.front();
    if (c == '<' || c == '|') align = kLeft;
    else if (c == '>') align = kRight;
    else if (c == '+') align = kCentre;
    else if (c == '_') bottom = true;
    else break;
    title.remove_prefix(1);
  }
  if (title.empty()) return;
  // Columns between the corners, less those kept free at the left. A longer title is cut to this,
  // so it never overwrites a corner.
  const int room = x2 - x1 - 1 - reserve_left;
  if (room <= 0) return;
  if (static_cast<int>(title.size()) > room) title = title.substr(0, room);
  const int width = static_cast<int>(title.size());
  int x;
  switch (align) {
    case kLeft: x = x1 + 1 + reserve_left; break;
    case kRight: x = x2 - width; break;
    // Centres on the full width between the corners, then moves right if that would run into the
    // reserved columns. In a box from 30 to 50, 7 characters start at 31 + 12 / 2 = 37.
    default: x = std::max(x1 + 1 + (x2 - x1 - 1 - width) / 2, x1 + 1 + reserve_left); break;
  }
  Write(x, bottom ? y2 : y1, attr, title, clip);
}

void Shadow(int x1, int y1, int x2, int y2, const ScreenArea& clip) {
  // The right strip includes the lower corner, so the bottom strip can stop at x2. For a box from
  // 60, 1 to 70, 3 these are columns 71 to 72 of rows 2 to 4, then columns 62 to 70 of row 4.
  FillAttr(x2 + 1, y1 + 1, x2 + 2, y2 + 1, kShadowAttr, clip);
  FillAttr(x1 + 2, y2 + 1, x2, y2 + 1, kShadowAttr, clip);
}

void HorizLine(int x1, int x2, int y, uint8_t attr, int style, const ScreenArea& clip) {
  if (x2 < x1) return;
  const BoxChars b = BoxStyle(style);
  const int weight = (style == 2 || style == 3) ? 2 : 1;
  // An end that lies on a vertical frame line joins it.
  const int left_v = VerticalWeight(CharAt(x1, y));
  // Both ends are read before the line is drawn, because drawing overwrites the frame characters
  // that decide the joints.
  const int right_v = VerticalWeight(CharAt(x2, y));
  const uint8_t across = style == 0 ? ' ' : b.top;
  for (int x = x1; x <= x2; ++x) Put(x, y, attr, across, clip);
  if (style == 0) return;
  if (left_v) Put(x1, y, attr, Joint(true, weight, left_v), clip);
  // A line of one cell keeps the joint of its left end.
  if (right_v && x2 > x1) Put(x2, y, attr, Joint(false, weight, right_v), clip);
}

// Saves the cursor's place and shape before hiding it. The destructor puts both back, so the
// cursor returns however the owning scope is left.
CursorKeeper::CursorKeeper() {
  pc::bios::CursorPos(x_, y_);
  shape_ = pc::bios::CursorShape();
  ScreenCursorOff();
}

CursorKeeper::~CursorKeeper() {
  pc::bios::SetCursorPos(x_, y_);
  pc::bios::SetCursorShape(shape_);
}

void Beep() {
  pc::speaker::Sound(880);
  // The tone has no length of its own: the caller is held here while it sounds, and NoSound must
  // follow to end it.
  pc::Delay(30);
  pc::speaker::NoSound();
}

}  // namespace ui::video
