// The QS program (see qs_program.h).
#include "viewer/qs_program.h"

#include "platform/runtime.h"
#include "ui/toolkit.h"
#include "viewer/file_scroller.h"
#include "viewer/viewer_console.h"

namespace qs {
namespace {

constexpr int kViewLeft = 1, kViewTop = 2, kViewRight = 79, kViewBottom = 24;
constexpr size_t kTitleWidth = 79;

void DrawTitleBar(const std::string& fileName) {
  std::string title = std::string(" ") + kViewerName + " " + kViewerVersion + "  Text File Viewer";
  // A long name shows its end, where the file's own name is.
  const size_t room = kTitleWidth - title.size() - 2;
  std::string name = fileName.size() <= room ? fileName : "..." + fileName.substr(fileName.size() - room + 3);
  title.resize(kTitleWidth - name.size() - 1, ' ');
  title += name + " ";
  WriteAt(1, 1, kBarColours, title);
  // Messages written before the view opens start at the row below the bar.
  pc::rt::GotoXY(1, 2);
}

int EndWithText(const std::string& text, int exitCode) {
  pc::rt::SetTextAttr(kExitColours);
  pc::rt::ClrScr();
  pc::rt::WriteLn(text);
  return exitCode;
}

// An open or read error of the reader, written where the cursor stands.
bool ReaderFailed(const FileScroller& view) {
  const int status = view.reader()->file.status;
  if (status == kStatusOk || status == kStatusEndOfFile) return false;
  pc::rt::WriteLn(ReaderStatusText(status));
  return true;
}

}  // namespace

int RunViewer(const std::vector<std::string>& params) {
  ui::ToolkitStartup();
  pc::rt::ClrScr();
  DrawTitleBar(params.empty() ? std::string() : params[0]);
  pc::rt::SetTextAttr(kViewColours);
  if (params.empty()) return EndWithText("USAGE: Pagelook File", 0);

  FileScroller view(kViewLeft, kViewTop, kViewRight, kViewBottom, params[0]);
  if (view.reader() == nullptr) return EndWithText("Insufficient Ram Available", 1);
  if (ReaderFailed(view)) return 1;

  view.topLine = 1;
  view.leftColumn = 1;
  view.Redraw();
  for (;;) {
    const int key = view.Run();
    if (ReaderFailed(view)) return 1;
    if (key == keys::kEsc) break;
  }
  pc::rt::SetTextAttr(kExitColours);
  pc::rt::ClrScr();
  return 0;
}

}  // namespace qs
