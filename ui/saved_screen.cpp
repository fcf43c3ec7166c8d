// Saved screens: cell images of the whole screen or of a box, with the
// cursor and write window for whole-screen saves, taken from the toolkit's
// memory budget.
#include "ui/saved_screen.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/bios.h"
#include "ui/screen.h"
#include "ui/toolkit.h"
#include "ui/video.h"

namespace ui {

// Copies screen cells into a buffer and charges its size to the toolkit's memory budget until Done
// gives it back. Save and SaveBox both go through Capture; Save then adds the cursor and write
// window. A non-empty buffer is the sole sign that an image is held, and its size is the amount
// charged.
SavedScreen::SavedScreen() = default;

SavedScreen::~SavedScreen() { Done(); }

// The default member values leave cells_ empty, so the Done inside the assignment has nothing to
// give back.
SavedScreen::SavedScreen(SavedScreen&& other) noexcept { *this = std::move(other); }

SavedScreen& SavedScreen::operator=(SavedScreen&& other) noexcept {
  if (this != &other) {
    Done();
    x1_ = other.x1_;
    y1_ = other.y1_;
    x2_ = other.x2_;
    y2_ = other.y2_;
    whole_ = other.whole_;
    cells_ = std::move(other.cells_);
    // The charge moves with the cells; an empty source cannot give the same memory back a second
    // time.
    other.cells_.clear();
    cursor_x_ = other.cursor_x_;
    cursor_y_ = other.cursor_y_;
    cursor_shape_ = other.cursor_shape_;
    std::copy(std::begin(other.window_), std::end(other.window_), window_);
  }
  return *this;
}

void SavedScreen::Save() {
  Capture(1, 1, video::kColumns, video::kRows, "a saved screen");
  // Must follow Capture, which clears the flag.
  whole_ = true;
  pc::bios::CursorPos(cursor_x_, cursor_y_);
  cursor_shape_ = pc::bios::CursorShape();
  const ScreenArea w = ScreenWindow();
  window_[0] = w.x1;
  window_[1] = w.y1;
  window_[2] = w.x2;
  window_[3] = w.y2;
}

void SavedScreen::SaveBox(int x1, int y1, int x2, int y2) {
  Capture(x1, y1, x2, y2, "a window");
}

void SavedScreen::Capture(int x1, int y1, int x2, int y2, const char* what) {
  const ScreenArea a = video::Intersect({x1, y1, x2, y2}, video::kWholeScreen);
  // The test comes before the cast because a negative width would become a huge size_t. A box
  // wholly off the screen gives 0 bytes and saves nothing; the full 80 x 25 screen takes 4000, two
  // bytes a cell.
  const size_t width = a.x2 >= a.x1 ? static_cast<size_t>(a.x2 - a.x1 + 1) : 0;
  const size_t height = a.y2 >= a.y1 ? static_cast<size_t>(a.y2 - a.y1 + 1) : 0;
  const size_t bytes = width * height * 2;
  // The image taken before is given back first, so saving again reuses it.
  Done();
  if (bytes == 0) return;
  ToolkitTakeMemory(bytes, what);
  x1_ = a.x1;
  y1_ = a.y1;
  x2_ = a.x2;
  y2_ = a.y2;
  whole_ = false;
  cells_.resize(bytes);
  uint8_t* out = cells_.data();
  for (int y = y1_; y <= y2_; ++y, out += width * 2)
    std::memcpy(out, video::Cell(x1_, y), width * 2);
}

void SavedScreen::Restore() {
  if (cells_.empty()) return;
  const size_t width = static_cast<size_t>(x2_ - x1_ + 1);
  const uint8_t* in = cells_.data();
  for (int y = y1_; y <= y2_; ++y, in += width * 2) std::memcpy(video::Cell(x1_, y), in, width * 2);
  if (whole_) {
    // The window goes first: setting it moves the cursor to its top left, which would undo the
    // restored position.
    ScreenSetWindow(window_[0], window_[1], window_[2], window_[3]);
    pc::bios::SetCursorPos(cursor_x_, cursor_y_);
    pc::bios::SetCursorShape(cursor_shape_);
  }
}

void SavedScreen::Done() {
  if (!cells_.empty()) ToolkitGiveMemory(cells_.size());
  cells_.clear();
  cells_.shrink_to_fit();
}

}  // namespace ui
