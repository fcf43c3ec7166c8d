// The general, file path, macro and archiver pages. Pages 4 and 7 write
// captions above their fields, so their layout starts one row below the
// window's top frame; their path fields stay inside the window's frame.
#include "config/options_pages.h"

#include <string>

#include "config/setup_page.h"
#include "ui/screen.h"

namespace tolvan {
namespace {

// Builds four setup pages over a working copy of the record and runs the one asked for. A page
// function sizes the form and adds fields that are bound to members of the copy, so it moves no
// values itself; the loading, the editing and the write on OK happen later in SetupPage::Run. Two
// pages also have a caption writer, handed to Run as a callback because its text must go on after
// the form is drawn. Field positions and caption positions are set in separate functions and have
// to be changed together.
constexpr uint8_t kCaptionAttr = 79, kHeaderAttr = 78;

void GeneralPage(SetupPage& page, SetupRecord& r) {
  ui::Form& form = page.form();
  form.SetWindow(1, 1, 78, 16, 1);
  form.SetTitle(" General & Modem/Dialing Options ");
  page.Radio(2, 2, 14, 2, "Hang-Up Prompt", 1, {}, {"On", "Off"}, 1, r.HangUpPrompt);
  page.Radio(18, 2, 18, 2, "Default Usage Log", 2, {}, {"On", "Off"}, 1, r.DefaultUsageLog);
  page.Radio(38, 2, 14, 2, "DTR to Hangup", 3, {}, {"On", "Off"}, 1, r.DtrHangUp);
  page.Number(74, 2, 4, " Scroll Back Buffer:", 4, r.ScrollBackBuffer);
  page.Number(74, 3, 4, "Capture File Buffer:", 5, r.CaptureFileBuffer);
  page.Number(74, 4, 3, "          Dial Time:", 6, r.DialTime);
  page.Number(74, 5, 3, "       Redial Pause:", 7, r.RedialPause);
  page.Text(18, 6, 40, 40, "Initialization:", 8, r.InitString);
  page.Text(18, 8, 20, 20, "Dialing Prefix:", 10, r.DialPrefix);
  page.Text(18, 9, 20, 20, "Dialing Suffix:", 11, r.DialSuffix);
  page.Text(18, 10, 20, 20, "Connect String:", 12, r.ConnectString);
  page.Text(18, 11, 20, 20, "Hang-Up String:", 13, r.HangUpString);
  // The four replies take rows 8 to 11 and ids 14 to 17, and only the first carries the label: k =
  // 2 gives row 10, id 16 and no label.
  for (int k = 0; k < 4; ++k)
    page.Text(58, 8 + k, 20, 20, k == 0 ? "No Connect Str's:" : "", 14 + k, r.NoConnectStrings[k]);
  page.StandardButtons(13);
}

struct PathField {
  const char* caption;
  PString<80> SetupRecord::*field;
};
// The order here fixes both the field ids and the rows, since FilePathsPage and WritePathCaptions
// walk the same table. The seventh entry has its field on row 15; an eighth would land on row 17,
// where the buttons are.
constexpr PathField kPathFields[] = {
    {"Download Directory", &SetupRecord::DownloadDir},
    {"Upload Directory", &SetupRecord::UploadDir},
    {"Default Capture File", &SetupRecord::CaptureFile},
    {"Default Usage Log", &SetupRecord::UsageLogFile},
    {"DOS Directory Program", &SetupRecord::DosDirProgram},
    {"Image Files Directory", &SetupRecord::ImageDir},
    {"Default Editor", &SetupRecord::EditorProgram},
};

void FilePathsPage(SetupPage& page, SetupRecord& r) {
  ui::Form& form = page.form();
  form.SetWindow(1, 1, 78, 19, 1);
  form.SetTitle(" File Paths Options ");
  int id = 1;
  for (const PathField& p : kPathFields) {
    // Entry id has its field on row 1 + 2 * id and its caption one row higher: id 3 gives field
    // row 7 and caption row 6. The label stays empty because the caption is written separately.
    // Showing 76 of 80 characters makes this a scrolling field.
    page.Text(2, 1 + 2 * id, 76, 80, "", id, r.*p.field);
    ++id;
  }
  page.StandardButtons(17);
}

void WritePathCaptions() {
  int row = 2;
  for (const PathField& p : kPathFields) {
    ui::ScreenWriteAt(2, row, kCaptionAttr, p.caption);
    row += 2;
  }
}

void MacrosPage(SetupPage& page, SetupRecord& r) {
  ui::Form& form = page.form();
  form.SetWindow(1, 1, 78, 20, 1);
  form.SetTitle(" Macro Definitions ");
  for (int k = 0; k < 10; ++k) {
    const std::string label = (k < 9 ? "0" : "") + std::to_string(k + 1) + ":";
    // The field takes 60 characters although the record holds 80. A longer stored macro survives
    // OK as long as its shown text is not changed, because the store compares against what was
    // shown after loading.
    page.Text(12, 4 + k, 60, 60, label, k + 1, r.Macros[k]);
  }
  page.StandardButtons(17);
}

void ArchiversPage(SetupPage& page, SetupRecord& r) {
  ui::Form& form = page.form();
  form.SetWindow(1, 1, 80, 19, 1);
  form.SetTitle(" Archive/Unarchive Utilities ");
  int id = 1;
  for (int k = 0; k < 10; ++k) {
    const int row = k < 5 ? 4 + k : 6 + k;  // archivers rows 4..8, unarchivers 11..15
    // Numbering restarts for the second group, and a line uses three ids: k = 7 is row 13, label "
    // 3:", ids 22 to 24.
    const std::string label = " " + std::to_string(k % 5 + 1) + ":";
    page.Text(5, row, 8, 8, label, id++, r.ArchiverNames[k]);
    page.Text(15, row, 40, 80, "", id++, r.ArchiverPrograms[k]);
    page.Text(57, row, 20, 20, "", id++, r.ArchiverFlags[k]);
  }
  page.StandardButtons(17);
}

void WriteArchiverHeaders() {
  // The padding follows the field columns of ArchiversPage: written from column 5, "Executable"
  // starts at column 15. The header rows 3 and 10 lie directly above the first field rows 4 and
  // 11.
  const char* header = "Name      Executable                                Flags";
  ui::ScreenWriteAt(5, 2, kCaptionAttr, "ARCHIVE");
  ui::ScreenWriteAt(5, 3, kHeaderAttr, header);
  ui::ScreenWriteAt(5, 9, kCaptionAttr, "UNARCHIVE");
  ui::ScreenWriteAt(5, 10, kHeaderAttr, header);
}

}  // namespace

void OptionsPageDialog(int number) {
  // Starts from the defaults so that, when there is no file yet, the one Run creates also has
  // usable values for the settings this page does not show. Declared before the page, which keeps
  // a reference to it.
  SetupRecord copy = DefaultSetup();
  SetupPage page(copy);
  // Stays empty for pages 3 and 5; Run tests it before calling.
  std::function<void()> decorate;
  switch (number) {
    case 3: GeneralPage(page, copy); break;
    case 4:
      FilePathsPage(page, copy);
      decorate = WritePathCaptions;
      break;
    case 5: MacrosPage(page, copy); break;
    case 7:
      ArchiversPage(page, copy);
      decorate = WriteArchiverHeaders;
      break;
    default: return;
  }
  page.StandardKeys();
  page.Run(decorate);
}

}  // namespace tolvan
