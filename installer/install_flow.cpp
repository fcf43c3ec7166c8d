// The INSTALL program's screens and steps.
#include "installer/install_flow.h"

#include "installer/messages.h"
#include "installer/zip_archive.h"
#include "platform/codepage.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "ui/ui.h"

namespace installer {
namespace {

// Runs the installation from the form to the exit code. RunInstaller passes the InstallChoice
// filled in by the form to InstallFiles, whose ExtractReport then decides everything after it: an
// abrupt end, the box shown and the exit code. The steps share the screen and the process's
// current drive and directory, so their order matters. Text that must outlive the screen goes to
// the host terminal only after the window is reset or the screen cleared.
constexpr uint8_t kBackdrop = 40, kPanel = 30, kHeading = 31, kTextArea = 31, kClearAttr = 7;
constexpr int kSourceId = 1, kDestinationId = 2;
constexpr int kDestinationWidth = 48;
constexpr int kReadDocumentation = 3, kExitToDos = 4;
// Members named in the box when the installation did not complete; the
// width its lines are cut to.
constexpr size_t kFailuresShown = 8, kBoxLineWidth = 72;

// Strips a drive prefix and compares what is left: "C:\" leaves "\" and is a root, while "C:"
// leaves nothing and "C:\TOLVAN" leaves a directory, so neither is.
bool IsRootDirectory(const std::string& path) {
  std::string rest = path;
  if (rest.size() >= 2 && rest[1] == ':') rest = rest.substr(2);
  return rest == "\\" || rest == "/";
}

// Runs the viewer on the documentation, as a child program: screen saved
// and restored, the runtime's vectors swapped around it. A viewer that
// cannot be started leaves the screen as it was, without a message.
void ShowDocumentation() {
  ui::SavedScreen screen;
  screen.Save();
  pc::rt::SwapVectors();
  pc::dos::Exec("QS.exe", "Tolvanix.doc");
  pc::rt::SwapVectors();
  screen.Restore();
}

// The last n whole lines of text (each ended by CR LF).
std::string LastLines(const std::string& text, int n) {
  // Starts at the last CR LF and steps back n more, to the one that ends the line before those
  // wanted. For "a", "b", "c" and n = 2 it goes from offset 7 to 4 to 1, so the result starts at 3
  // with "b". Text after the last CR LF is dropped.
  size_t from = text.rfind("\r\n");
  if (from == std::string::npos) return {};
  for (int i = 0; i < n && from != std::string::npos; ++i) {
    // At offset 0, from - 1 would wrap round and search the whole text again, hence the separate
    // case. Running out of line ends means fewer than n + 1 lines, and the result then starts at
    // 0.
    from = from == 0 ? std::string::npos : text.rfind("\r\n", from - 1);
  }
  const size_t start = from == std::string::npos ? 0 : from + 2;
  return text.substr(start, text.rfind("\r\n") + 2 - start);
}

// A line of the box within the screen's width.
std::string Fitted(const std::string& line) {
  // The three dots count towards the width: a line of 80 characters keeps its first 69.
  return line.size() <= kBoxLineWidth ? line : line.substr(0, kBoxLineWidth - 3) + "...";
}

// A box line for the host terminal: without the margin blank and the
// trailing blanks (members keep their indent).
std::string Trimmed(const std::string& line) {
  const size_t first = line.empty() || line[0] != ' ' ? 0 : 1;
  // A line of blanks only has no last character to keep and comes back empty.
  const size_t last = line.find_last_not_of(' ');
  return last == std::string::npos || last < first ? std::string() : line.substr(first, last - first + 1);
}

// Text is held in code page 437 and converted to UTF-8 here. Without a front end it is dropped
// silently.
void ToHostTerminal(const std::string& text) {
  if (pc::FrontEnd* front_end = pc::CurrentFrontEnd()) {
    front_end->HostOutput(pc::cp437::ToUtf8Text(text));
  }
}

}  // namespace

std::string ArchiveName(const std::string& drive) {
  // Only the first character of the drive counts. No backslash follows the colon, so DOS looks in
  // that drive's current directory.
  return (drive.empty() ? std::string("A") : drive.substr(0, 1)) + ":TOLVAN.XXX";
}

void DrawInstallerFrame() {
  ui::ScreenClear(kClearAttr, ' ');
  ui::ScreenBox(1, 1, 80, 25, kBackdrop, 0);
  ui::ScreenShadowBox(5, 3, 75, 22, kPanel, 0);
  ui::ScreenTitledBox(5, 3, 75, 22, kPanel, kPanel, kPanel, 1,
                      "+_[ Esc to Exit. / F10 to Proceed. ]");
  ui::ScreenWriteCentered(4, kHeading, "Tolvane Ver. 1.0");
  ui::ScreenWriteCentered(7, kHeading, "Installation Program");
  ui::ScreenHorizLine(5, 75, 9, kPanel, 1);
}

InstallChoice RunInstallForm() {
  ui::Form form;
  ui::TextField& source =
      form.AddPicture(25, 12, "!", "Source Drive:", 0, kSourceId,
                      "Floppy Drive That Contains Installation Diskette. (A,B)");
  source.SetAllowed("abAB");
  source.SetCase(ui::kCaseUpper);
  source.SetText("A");
  ui::TextField& destination =
      form.AddString(25, 14, kDestinationWidth, "Destination Path:", 0, kDestinationId,
                     "Drive and Directory That Will Contain Installed Program");
  destination.SetCase(ui::kCaseUpper);
  destination.SetText("C:\\TOLVAN");
  form.AddEndKey(ui::key::kEnter, ui::kResultNext);

  DrawInstallerFrame();
  ui::FormSetFieldColours(30, 30, 79, 79, 31, 79, 31, 95, 31, 31, 79, 79, 31);
  ui::MouseConfine(40, 15, 40, 15);
  ui::MouseSetCursor(254, 17);

  InstallChoice choice;
  // Any result other than kResultOk leaves proceed false and both strings empty, so callers must
  // test proceed first.
  choice.proceed = form.Run() == ui::kResultOk;
  if (choice.proceed) {
    choice.drive = source.Text();
    choice.destination = destination.Text();
  }
  return choice;
}

ExtractReport InstallFiles(const InstallChoice& choice) {
  // The window spans columns 6 to 74 and rows 10 to 21, inside the frame's border and below the
  // line drawn at row 9, so messages do not overwrite either.
  ui::ScreenSetWindow(6, 10, 74, 21);
  pc::rt::SetTextAttr(kTextArea);
  pc::rt::ClrScr();

  const std::string& destination = choice.destination;
  if (!IsRootDirectory(destination) && !ui::FileExists(destination)) {
    pc::rt::Check(pc::dos::MkDir(destination));
  }
  if (destination.size() >= 2 && destination[1] == ':') {
    // The cast to an unsigned byte lets one comparison reject characters on both sides of the
    // alphabet: 'C' gives 2, while '1' gives -16, which becomes 240.
    const uint8_t drive = static_cast<uint8_t>(ui::CaseMapChar(destination[0]) - 'A');
    if (drive >= 26 || !pc::dos::DriveExists(drive)) pc::rt::RunError(pc::dos::kErrInvalidDrive);
    // Under DOS, changing the directory on another drive does not make that drive current, so the
    // drive is selected before ChDir.
    pc::dos::SetCurrentDrive(drive);
  }
  pc::rt::Check(pc::dos::ChDir(destination));

  // The lines go to the text area; the last ones are kept, so that when the
  // program must end they can still be read after the screen is gone.
  std::string kept;
  // A final newline becomes CR LF in kept, the line end LastLines searches for. Text without one
  // is added as it is, so a line may arrive in pieces.
  SetMessageSink([&kept](std::string_view text) {
    if (!text.empty() && text.back() == '\n') {
      pc::rt::WriteLn(text.substr(0, text.size() - 1));
      kept += std::string(text.substr(0, text.size() - 1)) + "\r\n";
    } else {
      pc::rt::Write(text);
      kept += text;
    }
    // Trimming to 2048 only above 4096 bounds the memory without moving the text on every message.
    // The cut may fall inside a line, but at the old end, far from the lines read later.
    if (kept.size() > 4096) kept.erase(0, kept.size() - 2048);
  });
  const ExtractReport report = ExtractArchive(ArchiveName(choice.drive));
  // The sink refers to the local kept, so it must be removed before this function returns.
  SetMessageSink({});
  ui::ScreenResetWindow();
  if (report.end != ExtractEnd::kWalked) ToHostTerminal(LastLines(kept, 2));
  return report;
}

std::vector<std::string> IncompleteLines(const ExtractReport& report, const std::string& archive) {
  std::vector<std::string> lines = {" The Installation did not complete. "};
  switch (report.archive) {
    case ArchiveState::kWhole: break;
    case ArchiveState::kMissing: lines.push_back(" The archive " + archive + " cannot be opened. "); break;
    case ArchiveState::kEmpty: lines.push_back(" The archive " + archive + " is empty. "); break;
    case ArchiveState::kDamaged:
      lines.push_back(" The archive " + archive + " is damaged: members may be missing. ");
      break;
    case ArchiveState::kCut:
      lines.push_back(" The archive " + archive + " ends early: members may be missing. ");
      break;
  }
  // Returning here avoids a count of "0 of 0 members".
  if (report.members == 0) {
    lines.push_back(" No member was installed. ");
    return lines;
  }
  const size_t failed = report.failed.size();
  // The count can be zero when the archive itself was at fault; the line then ends in a full stop,
  // since no names follow.
  lines.push_back(" " + std::to_string(failed) + " of " + std::to_string(report.members) +
                  (report.members == 1 ? " member" : " members") + " failed" +
                  (failed > 0 ? ": " : ". "));
  for (size_t i = 0; i < failed && i < kFailuresShown; ++i) {
    lines.push_back(Fitted("   " + report.failed[i]) + " ");
  }
  // With 11 failures, 8 are named and this line says "and 3 more".
  if (failed > kFailuresShown) {
    lines.push_back("   ... and " + std::to_string(failed - kFailuresShown) + " more ");
  }
  return lines;
}

void CompletionBox(const std::string& destination, const ExtractReport& report,
                   const std::string& archive) {
  std::vector<std::string> lines;
  if (report.complete()) {
    lines = {std::string(), std::string(" The Installation is now completed. "), std::string(),
             std::string(" To start the program type:"), std::string(),
             "       " + ui::CaseMap(destination.substr(0, 2)),
             "       CD " + ui::CaseMap(destination), std::string("       TOLVAN "),
             std::string()};
  } else {
    lines = IncompleteLines(report, archive);
    lines.insert(lines.begin(), std::string());
    lines.push_back(std::string());
  }
  // The box is built anew on each pass, so it returns after the viewer. Every result except the
  // documentation button leaves.
  for (;;) {
    ui::PromptBox box(1, report.complete() ? " Installation Compete " : " Installation Incomplete ");
    box.SetColours(31, 31, 31, 31);
    for (const std::string& line : lines) box.AddLine(line);
    box.SetButton(1, " ~R~ead Documentation ", 'R', kReadDocumentation);
    box.SetButton(2, "     ~E~xit to Dos    ", 'E', kExitToDos);
    if (box.Show() != kReadDocumentation) return;
    ShowDocumentation();
  }
}

int RunInstaller() {
  ui::ToolkitStartup();
  pc::rt::AssignOutput(pc::rt::Output::kCrt);
  const InstallChoice choice = RunInstallForm();
  if (!choice.proceed) {
    ui::ScreenClear(kClearAttr, ' ');
    return 0;
  }
  const ExtractReport report = InstallFiles(choice);
  if (report.end != ExtractEnd::kWalked) pc::Terminate(1);
  const std::string archive = ArchiveName(choice.drive);
  CompletionBox(choice.destination, report, archive);
  ui::ScreenClear(kClearAttr, ' ');
  if (report.complete()) return 0;
  // The box is gone with the screen: its lines stay on the user's terminal.
  std::string text;
  // The lines are made again because the box's own copy is local to CompletionBox and has blank
  // lines around it.
  for (const std::string& line : IncompleteLines(report, archive)) text += Trimmed(line) + "\r\n";
  ToHostTerminal(text);
  return 1;
}

}  // namespace installer
