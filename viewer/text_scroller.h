// A scrolling view of numbered lines in a rectangle of the screen: line,
// page and column moves, automatic scrolling, forward search, and the key
// loop that drives them. What the lines are, and the status line, prompts,
// messages and help, come from the views built on it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace qs {

// Delay between auto-scroll steps in milliseconds, kept for the whole run.
uint16_t& AutoScrollDelay();
inline constexpr uint16_t kInitialAutoScrollDelay = 750;

class TextScroller {
 public:
  TextScroller(int left, int top, int right, int bottom);
  virtual ~TextScroller() = default;
  TextScroller(const TextScroller&) = delete;
  TextScroller& operator=(const TextScroller&) = delete;

  virtual std::string GetLine(int32_t n);
  virtual void DrawLine(int row);
  virtual void ShowEnd();
  virtual void DrawStatus() {}
  virtual void ShowHelp() {}
  // Shows the last page, then acts on keys until one that is not a command
  // comes; returns its code (ASCII, or 256 + scan code).
  virtual int Run();
  virtual std::string Prompt(std::string_view /*text*/) { return {}; }
  virtual void Message(std::string_view /*text*/) {}
  virtual void FindNext();

  void Redraw();

  int left, top, right, bottom;
  int rows, columns;
  int32_t topLine = 1;
  int32_t lineCount = 0;
  int leftColumn = 1;
  std::string searchText;  // upper case when the search ignores case
  uint8_t caseSensitive = 0;

  static constexpr int kMaxLeftColumnSpan = 255;
  static constexpr size_t kMaxSearchText = 80;

 private:
  // Acts on a command key; false when the key is not one.
  bool Command(int key);
  void LineDown();
  void LineUp();
  void MoveRight(int by);
  void MoveLeft(int by);
  void PageUp();
  void PageDown();
  void Home();
  void AutoScroll();
  void Search(bool withCase);
  bool LastLineShown() const;
};

}  // namespace qs
