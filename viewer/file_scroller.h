// The file view: a scrolling view over a LineReader with the viewer's
// status line, messages, search prompt and help page. The status line and
// each message are written over the whole row, so no tail of a longer text
// before them stays behind ("...any keykey").
#pragma once
#include <string>
#include <string_view>

#include "viewer/line_reader.h"
#include "viewer/text_scroller.h"

namespace qs {

// The block the viewer asks the reader for: large enough that the host's
// read per block costs little next to the counting of the lines, small
// enough that a jump re-reads only a short stretch.
inline constexpr uint16_t kViewerBlockSize = 32768;
inline constexpr size_t kMaxAnswerLength = 40;

class FileScroller : public TextScroller {
 public:
  // The reader is null when memory was short; otherwise its file.status
  // tells whether the file could be opened and read.
  FileScroller(int left, int top, int right, int bottom, std::string_view fileName,
               uint16_t blockSize = kViewerBlockSize);

  std::string GetLine(int32_t n) override;
  void DrawStatus() override;
  void ShowHelp() override;
  std::string Prompt(std::string_view text) override;
  void Message(std::string_view text) override;

  void GotoLineNumber(int32_t n);

  LineReader* reader() const { return reader_.get(); }

 private:
  LineReaderPtr reader_;
};

// Tabs to spaces, with tab stops at positions 9, 17, 25, ...; at most 255
// characters.
std::string ExpandTabs(std::string_view text);

}  // namespace qs
