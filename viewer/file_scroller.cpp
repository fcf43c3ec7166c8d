// The file view (see file_scroller.h).
#include "viewer/file_scroller.h"

#include <algorithm>

#include "platform/runtime.h"
#include "ui/saved_screen.h"
#include "viewer/help_scroller.h"
#include "viewer/viewer_console.h"

namespace qs {
namespace {

// Shows a file's lines in a scrolling view and uses the bottom rows for status, messages and
// questions. GetLine fetches each line by number from the reader and expands its tabs. The texts
// on row 25 replace one another, while a prompt on row 24 borrows the screen and gives it back.
// GetLine needs a reader, so the caller checks reader() before any drawing.
constexpr std::string_view kStatusText = " PgUp PgDn ESC=Exit F1=Help";
constexpr int kStatusRow = 25, kPromptRow = 24;
constexpr int kStatusCursorColumn = 9;
// Row 25 stops one short of column 80: a write there would scroll the screen.
constexpr size_t kStatusRowWidth = 79;

}  // namespace

std::string ExpandTabs(std::string_view text) {
  std::string expanded;
  for (char c : text) {
    if (expanded.size() >= kMaxLineLength) break;
    if (c != '\t') {
      expanded += c;
      continue;
    }
    // The 1-based column the tab stands in. In "ab" plus tab it is 3: five spaces and the one
    // below fill columns 3 to 8, and the next character lands in column 9. A tab in column 8 takes
    // one space.
    const size_t position = expanded.size() + 1;
    if (position % 8 != 0) expanded.append(8 - position % 8, ' ');
    expanded += ' ';
  }
  // A tab in column 255 adds two spaces, one over the limit.
  if (expanded.size() > kMaxLineLength) expanded.resize(kMaxLineLength);
  return expanded;
}

FileScroller::FileScroller(int left_, int top_, int right_, int bottom_, std::string_view fileName,
                           uint16_t blockSize)
    : TextScroller(left_, top_, right_, bottom_), reader_(LineReaderOpen(fileName, blockSize)) {
  if (reader_) lineCount = reader_->lineCount;
}

std::string FileScroller::GetLine(int32_t n) {
  GotoLine(*reader_, n);
  if (reader_->file.status != kStatusOk) {
    // The failed line shows as empty, and its error does not linger as the state of the file.
    reader_->file.status = kStatusOk;
    return {};
  }
  return ExpandTabs(reader_->line);
}

// The status row holds one text at a time: each is written over the whole
// row, so nothing of a longer one before it stays behind.
void FileScroller::DrawStatus() {
  std::string status(kStatusText);
  if (reader_ && reader_->cut) {
    status += "  File cut: only its first " + std::to_string(reader_->lineCount) + " lines are shown";
  }
  // Pads a short text and cuts a long one, so the row is exactly filled.
  status.resize(kStatusRowWidth, ' ');
  WriteAt(1, kStatusRow, kBarColours, status);
  pc::rt::GotoXY(kStatusCursorColumn, kStatusRow);
  pc::rt::SetTextAttr(kViewColours);
}

void FileScroller::Message(std::string_view text) {
  std::string shown = "> " + std::string(text.substr(0, kMaxSearchText));
  const size_t length = std::min(shown.size(), kStatusRowWidth);
  shown.resize(kStatusRowWidth, ' ');
  WriteAt(1, kStatusRow, kBarColours, shown);
  pc::rt::GotoXY(static_cast<int>(length) + 1, kStatusRow);  // after the text, as it was written
  pc::rt::SetTextAttr(kViewColours);
}

std::string FileScroller::Prompt(std::string_view text) {
  ui::SavedScreen screen;
  // Saved before the question is written, so that Restore removes both question and answer.
  screen.Save();
  WriteAt(1, kPromptRow, kBarColours, std::string(text) + " ");
  std::string answer = ReadAnswer(kMaxAnswerLength);
  pc::rt::GotoXY(1, kStatusRow);
  pc::rt::SetTextAttr(kViewColours);
  screen.Restore();
  screen.Done();
  return answer;
}

void FileScroller::ShowHelp() {
  HelpScroller help(left, top, right, bottom);
  help.Redraw();
  // Any key other than ESC that ends Run leads back into the help page.
  while (help.Run() != keys::kEsc) {
  }
  Redraw();
}

void FileScroller::GotoLineNumber(int32_t n) {
  if (n <= lineCount) {
    topLine = n;
    Redraw();
  } else {
    Message("Attempted to GotoLine past End Of File.");
  }
}

}  // namespace qs
