// The runtime's error reports and the program's arguments.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/codepage.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/runtime.h"

namespace pc::rt {
namespace {

// Builds the runtime's error texts, holds them until the process exits, and answers queries about
// the program's arguments. RunError and FileRunError arm an exit handler, fill g_report and call
// Terminate; the handler, WriteReport, then prints g_report followed by the lines NoteAtExit
// gathered in g_notes. Arguments are stored as the host gave them and converted at each ParamStr
// call.
std::vector<std::string> g_args;
std::string g_report;  // written once the terminal is back
std::string g_notes;   // lines after it

void WriteReport() {
  const std::string text = g_report + g_notes;
  g_report.clear();
  g_notes.clear();
  if (text.empty()) return;
  size_t off = 0;
  while (off < text.size()) {
    // write may take only part of the text, so the loop goes on from off. An interrupted call is
    // retried; any other failure drops the rest.
    const ssize_t n = write(1, text.data() + off, text.size() - off);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    off += static_cast<size_t>(n);
  }
}

// The exit chain hands the terminal back and then ends the process through
// exit(), which runs this.
void ArmReport() {
  // A static local is initialised once, so the handler is registered once however many notes
  // arrive.
  static const bool armed = std::atexit(WriteReport) == 0;
  (void)armed;
}

}  // namespace

std::string RunErrorText(uint16_t code, const SourceLocation& where) {
  // A code address as a real-mode program would show it: one segment per
  // source file (as each unit had its own), the offset from the line.
  const std::string_view file = where.file_name();
  // Without a slash, find_last_of gives npos and npos + 1 wraps to 0, which keeps the whole name.
  // Dropping the folder makes the address independent of where the source tree lies.
  const std::string_view base = file.substr(file.find_last_of('/') + 1);
  uint32_t hash = 2166136261u;
  for (char c : base) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
  const unsigned segment = 0x0010 + (hash % 0x0FF0);
  const unsigned offset = (where.line() * 0x1D + where.column()) & 0xFFFF;
  char text[64];
  std::snprintf(text, sizeof text, "Runtime error %u at %04X:%04X.", static_cast<unsigned>(code),
                segment, offset);
  return text;
}

void RunError(uint16_t code, SourceLocation where) {
  ArmReport();
  g_report = RunErrorText(code, where) + "\n";
  Terminate(code);
}

std::string FileErrorText(uint16_t code, std::string_view file) {
  std::string_view meaning;
  switch (code) {
    case dos::kErrFileNotFound: meaning = "not found"; break;
    case dos::kErrPathNotFound: meaning = "path not found"; break;
    case dos::kErrTooManyFiles: meaning = "too many open files"; break;
    case dos::kErrAccessDenied: meaning = "access denied"; break;
    case kErrReadPastEnd: meaning = "read past its end (empty or too short)"; break;
    case kErrDiskWrite: meaning = "a write failed (disk full?)"; break;
    default: break;
  }
  std::string text = "File " + std::string(file);
  // A code without a known meaning yields just "File NAME.".
  if (!meaning.empty()) text += ": " + std::string(meaning);
  return text + ".";
}

void FileRunError(uint16_t code, std::string_view file, SourceLocation where) {
  ArmReport();
  g_report = RunErrorText(code, where) + "\n" + cp437::ToUtf8Text(FileErrorText(code, file)) + "\n";
  Terminate(code);
}

void HeapError(SourceLocation where) { RunError(kErrHeap, where); }

void NoteAtExit(std::string line) {
  ArmReport();
  g_notes += line + "\n";
}

void SetProgramArgs(int argc, char** argv) {
  g_args.assign(argv, argv + argc);
}

// The program's own path is not counted: an argc of 3 gives 2.
int ParamCount() { return g_args.empty() ? 0 : static_cast<int>(g_args.size()) - 1; }

std::string ParamStr(int index) {
  if (index < 0 || index >= static_cast<int>(g_args.size())) return {};
  const std::string& arg = g_args[static_cast<size_t>(index)];
  bool ok = true;
  if (index == 0) return cp437::FromUtf8(arg, ok, '?');
  std::error_code ec;
  // With ec passed, a failed check gives false instead of throwing, and the argument is returned
  // as plain text.
  if (!arg.empty() && std::filesystem::exists(arg, ec)) {
    const std::string dos = dos::DosPathOf(arg);
    if (!dos.empty()) return dos;
  }
  return cp437::FromUtf8(arg, ok, '?');
}

}  // namespace pc::rt
