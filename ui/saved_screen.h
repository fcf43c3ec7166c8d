// Saved screens: a copy of the whole screen (or of a box of it) with the
// cursor, put back later. Commands save the screen before they take it over
// and restore it when they end.
//
// SavedScreenInit is the constructor, SavedScreenSave Save, SavedScreenRestore
// Restore and SavedScreenDone Done (or the destructor). When the toolkit's
// memory for saved images is used up, Save ends the program with the
// toolkit's error report (toolkit.h).
#pragma once
#include <cstdint>
#include <vector>

namespace ui {

class SavedScreen {
 public:
  SavedScreen();   // SavedScreenInit
  ~SavedScreen();  // SavedScreenDone
  SavedScreen(const SavedScreen&) = delete;
  SavedScreen& operator=(const SavedScreen&) = delete;
  SavedScreen(SavedScreen&& other) noexcept;
  SavedScreen& operator=(SavedScreen&& other) noexcept;

  // The whole screen, cursor position and shape, and the write window.
  void Save();
  // Only the cells of the box (whole-screen coordinates, cut to the screen).
  void SaveBox(int x1, int y1, int x2, int y2);
  // Puts the saved cells (and for Save the cursor and write window) back.
  // The image stays, so it can be restored again.
  void Restore();
  // Frees the image.
  void Done();
  bool saved() const { return !cells_.empty(); }

 private:
  void Capture(int x1, int y1, int x2, int y2, const char* what);

  int x1_ = 1, y1_ = 1, x2_ = 80, y2_ = 25;
  bool whole_ = false;
  std::vector<uint8_t> cells_;
  uint8_t cursor_x_ = 0, cursor_y_ = 0;
  uint16_t cursor_shape_ = 0;
  int window_[4] = {1, 1, 80, 25};
};

}  // namespace ui
