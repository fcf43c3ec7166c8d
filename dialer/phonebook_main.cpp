// tolvan-phonebook: BBS lists into and out of a TOLVAN folder's dialing
// directory "saledial.dbf", with the virtual modem's phone book for the
// addresses its 20-character number field cannot hold.
//
//   tolvan-phonebook [--dir DIR] import FILE...
//   tolvan-phonebook [--dir DIR] export [--format syncterm|csv]
//   tolvan-phonebook [--dir DIR] list
//
// The folder is DIR or the current one. The phone book is the file its
// machine.cfg names, else phonebook.txt in the folder; machine.cfg itself
// is never written. An import reads every file before it writes anything;
// the phone book and the directory are each replaced whole (a temporary
// file renamed over the old one), the phone book first, so the directory
// never names a number the book lacks.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dialer/bbs_list.h"
#include "dialer/dial_entry.h"
#include "dialer/directory_import.h"
#include "host/file_replace.h"
#include "host/standard_options.h"
#include "host/machine_config.h"
#include "host/modem_phonebook.h"

namespace {

namespace fs = std::filesystem;
using dialer::ConnectionKind;
using dialer::Route;

// Runs one command on a folder. main answers the standard options, parses the rest, and has
// OpenFolder read the directory and the phone book into a Folder, which List, Export and Import
// then take as read-only. Each of them asks ModemFor for a modem built on the phone-book text, so
// numbers are judged by the rules of the virtual modem itself. Import collects its changes in
// copies and writes them only after the last list file. The exit code is 0 on success, 1 when the
// work fails and 2 for a wrong command line.
constexpr const char* kSynopsis =
    "tolvan-phonebook [--dir DIR] import FILE...\n"
    "tolvan-phonebook [--dir DIR] export [--format syncterm|csv]\n"
    "tolvan-phonebook [--dir DIR] list";
constexpr host::ProgramUsage kUsage{
    "tolvan-phonebook", kSynopsis,
    "Imports syncterm.lst and CSV (name,address,port,kind) BBS lists into the\n"
    "dialing directory saledial.dbf of DIR (default: the current folder), with\n"
    "the virtual modem's phone book for addresses the number field cannot hold;\n"
    "exports the directory as a list, or lists it.\n"};

// Errors go to standard error, so an export sent to a file holds nothing but the list.
void Error(const std::string& message) { std::fprintf(stderr, "tolvan-phonebook: %s\n", message.c_str()); }

// The virtual modem's own view of numbers: its phone-book reader and its
// dial-string rules, as the terminal's modem line uses them.
class HostModem : public dialer::ModemDialing {
 public:
  explicit HostModem(host::PhoneBook book) : book_(std::move(book)) {}

  std::optional<Route> Resolve(std::string_view number) const override {
    // The terminal dials with "ATDT" before the number.
    const host::DialTarget t = host::ParseDialString("T" + std::string(number), book_);
    // Anything that is not a call gives no route, which the import and export code takes to mean a
    // plain phone number.
    if (t.kind != host::DialTarget::Kind::kCall) return std::nullopt;
    return Route{KindOf(t.mode), t.target.host, t.target.port, t.user};
  }

  // The first match in book order wins. The host compares without regard to case and the user name
  // exactly, as in the import's own route comparison.
  std::optional<std::string> NumberOf(const Route& route) const override {
    for (const host::PhoneBookEntry& e : book_.entries()) {
      if (KindOf(e.mode) == route.kind && e.target.port == route.port && e.user == route.user &&
          Lower(e.target.host) == Lower(route.host))
        return e.number;
    }
    return std::nullopt;
  }

  bool Taken(std::string_view number) const override { return book_.Find(number) != nullptr; }

 private:
  static ConnectionKind KindOf(host::WireMode mode) {
    switch (mode) {
      case host::WireMode::kRaw: return ConnectionKind::kRaw;
      case host::WireMode::kSsh: return ConnectionKind::kSsh;
      case host::WireMode::kRlogin: return ConnectionKind::kRlogin;
      // Every mode not named above counts as telnet, so a new mode with a kind of its own needs a
      // case here.
      default: return ConnectionKind::kTelnet;
    }
  }
  static std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }

  host::PhoneBook book_;
};

struct Options {
  fs::path dir = ".";
  std::string command;
  std::string format = "syncterm";
  std::vector<std::string> files;
};

// The first word that is not an option is the command and the later ones are files. Options may
// stand before or after the command, and the last of a repeated option counts.
bool ParseArguments(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // A "--dir" at the very end has no value, fails this test and is then refused below with the
    // unknown options.
    if (arg == "--dir" && i + 1 < argc) {
      o.dir = argv[++i];
    } else if (arg == "--format" && i + 1 < argc) {
      o.format = argv[++i];
    } else if (arg.rfind("--dir=", 0) == 0) {
      o.dir = arg.substr(6);
    } else if (arg.rfind("--format=", 0) == 0) {
      o.format = arg.substr(9);
    } else if (arg.rfind("--", 0) == 0 || (o.command.empty() && arg.empty())) {
      return false;
    } else if (o.command.empty()) {
      o.command = arg;
    } else {
      o.files.push_back(arg);
    }
  }
  if (o.command == "import") return !o.files.empty();
  // The format is checked for export only, the one command that uses it.
  if (o.command == "export") return o.files.empty() && (o.format == "syncterm" || o.format == "csv");
  return o.command == "list" && o.files.empty();
}

// The folder's directory and phone book as they stand.
struct Folder {
  fs::path directory_path;
  std::vector<dialer::DialEntry> records;
  // Kept beside the parsed records so that Import can write the old records back byte for byte.
  std::string directory_bytes;
  fs::path book_path;
  std::string book_text;
};

// A missing file reads as empty and counts as success, so an import can start a directory or a
// phone book from nothing.
bool ReadIfThere(const fs::path& path, std::string& bytes) {
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    bytes.clear();
    return true;
  }
  std::string error;
  if (host::ReadWholeFile(path, bytes, error)) return true;
  Error(error);
  return false;
}

bool OpenFolder(const Options& o, Folder& f) {
  std::error_code ec;
  if (!fs::is_directory(o.dir, ec)) {
    Error(o.dir.string() + ": not a folder");
    return false;
  }
  std::vector<host::ConfigError> config_errors;
  const host::MachineFile machine = host::LoadMachineConfig(config_errors, o.dir);
  // Every error is shown before giving up. Going on would be wrong, because the configuration
  // names the phone book to use.
  for (const host::ConfigError& e : config_errors) Error(e.message);
  if (!config_errors.empty()) return false;
  f.book_path = host::PhoneBookPath(machine, o.dir);
  // Finds a directory file stored in capitals also where the file system tells upper from lower
  // case.
  f.directory_path = host::FindIgnoringCase(o.dir, dialer::kDirectoryFileName);
  if (!ReadIfThere(f.book_path, f.book_text) || !ReadIfThere(f.directory_path, f.directory_bytes)) return false;
  // Stops before any command runs: records appended after a partial one would be out of step with
  // the record size.
  if (!dialer::ParseDirectory(f.directory_bytes, f.records)) {
    Error(f.directory_path.string() + ": " + std::to_string(f.directory_bytes.size()) +
          " bytes is not a whole number of " + std::to_string(dialer::kDialEntrySize) + "-byte records");
    return false;
  }
  return true;
}

// The text is passed in rather than taken from f, so that Import can include the lines it has
// added but not yet written. One bad line in the book is enough to return nothing, and the
// commands then end with 1.
std::optional<HostModem> ModemFor(const Folder& f, const std::string& book_text) {
  std::vector<std::string> errors;
  host::PhoneBook book = host::PhoneBook::Parse(book_text, f.book_path.string(), errors);
  for (const std::string& e : errors) Error(e);
  if (!errors.empty()) return std::nullopt;
  return HostModem(std::move(book));
}

int List(const Folder& f) {
  const auto modem = ModemFor(f, f.book_text);
  if (!modem) return 1;
  // Item numbers start at 1, as in the dialing directory's own list.
  for (size_t i = 0; i < f.records.size(); ++i)
    std::printf("%s\n", dialer::ListLine(i + 1, f.records[i], *modem).c_str());
  return 0;
}

int Export(const Folder& f, const std::string& format) {
  const auto modem = ModemFor(f, f.book_text);
  if (!modem) return 1;
  std::vector<dialer::BbsEntry> entries;
  for (const dialer::DialEntry& r : f.records) entries.push_back(dialer::ExportEntry(r, *modem));
  const std::string text = format == "csv" ? dialer::WriteCsv(entries) : dialer::WriteSyncterm(entries);
  std::fwrite(text.data(), 1, text.size(), stdout);
  // Output is buffered, so an error such as a full disk may show only at the flush; both checks
  // are needed for a true exit code.
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

int Import(const Folder& f, const std::vector<std::string>& files) {
  std::vector<dialer::DialEntry> directory = f.records;
  std::string book_text = f.book_text;
  size_t added = 0, skipped = 0, new_numbers = 0;
  for (const std::string& file : files) {
    std::string bytes, error;
    dialer::ListReading reading;
    // Nothing has been written at this point, even when earlier files were read well, so one bad
    // file stops the whole import.
    if (!host::ReadWholeFile(file, bytes, error) || !dialer::ReadBbsList(bytes, file, reading, error)) {
      Error(error);
      Error("nothing was imported; " + f.directory_path.string() + " is as it was");
      return 1;
    }
    // Built anew for each file from the extended text. When the first file took 555-1001, the
    // second finds it taken and goes on to 555-1002; an entry that is in both files is skipped,
    // because directory has grown as well.
    const auto modem = ModemFor(f, book_text);
    if (!modem) return 1;
    dialer::ImportResult result = dialer::ImportEntries(reading.entries, file, directory, *modem);
    std::vector<dialer::ListNote> notes = reading.skipped;
    notes.insert(notes.end(), result.messages.begin(), result.messages.end());
    // Puts the reader's notes and the import's messages into the order of the list file. The sort
    // is stable, so on the same line the reader's note stays first.
    std::stable_sort(notes.begin(), notes.end(), [](const auto& a, const auto& b) { return a.line < b.line; });
    for (const dialer::ListNote& n : notes) std::printf("%s\n", n.text.c_str());
    // Each added entry has one message, so the other notes are skips: 3 notes from the reader and
    // 10 entries with 7 added give 13 - 7 = 6.
    skipped += notes.size() - result.added.size();
    added += result.added.size();
    directory.insert(directory.end(), result.added.begin(), result.added.end());
    // The heading is written only into an empty book. A last line without a line end gets one
    // first, or the first new entry would run into it.
    if (!result.book_lines.empty()) {
      if (book_text.empty()) book_text = "# The virtual modem's phone book: number = host:port kind [user]\n";
      else if (book_text.back() != '\n') book_text += '\n';
      for (const std::string& line : result.book_lines) book_text += line + "\n";
      new_numbers += result.book_lines.size();
    }
  }
  std::string error;
  // Without new numbers the phone book is not rewritten at all.
  if (new_numbers > 0 && !host::ReplaceFile(f.book_path, book_text, error)) {
    Error(error);
    Error("nothing was imported; " + f.directory_path.string() + " is as it was");
    return 1;
  }
  if (added > 0) {
    // Only the records past the old count are appended: with 40 old and 3 new ones, i runs from 40
    // to 42 and the file grows from 2440 to 2623 bytes.
    std::string bytes = f.directory_bytes;
    for (size_t i = f.records.size(); i < directory.size(); ++i)
      bytes.append(reinterpret_cast<const char*>(&directory[i]), dialer::kDialEntrySize);
    if (!host::ReplaceFile(f.directory_path, bytes, error)) {
      Error(error);
      // The phone book may already be replaced here. Its new lines do no harm to the directory,
      // since no record uses them, and the message says so.
      Error("nothing was imported; " + f.directory_path.string() + " is as it was" +
            (new_numbers > 0 ? " (the new numbers in " + f.book_path.string() + " are used by no record)" : ""));
      return 1;
    }
  }
  std::printf("%zu added, %zu skipped: %s", added, skipped, f.directory_path.string().c_str());
  if (new_numbers > 0) std::printf(", %zu new numbers in %s", new_numbers, f.book_path.string().c_str());
  std::printf("\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Comes first because ParseArguments refuses every option beginning with "--" that it doesn't
  // know.
  host::AnswerStandardOptions(argc, argv, kUsage);
  Options options;
  if (!ParseArguments(argc, argv, options)) {
    std::string_view synopsis = kSynopsis;
    // Prints the synopsis line by line; the second prefix is seven blanks, as wide as "usage: ",
    // so the lines stay aligned.
    for (const char* prefix = "usage: "; !synopsis.empty(); prefix = "       ") {
      const size_t end = synopsis.find('\n');
      // A string_view has no terminator at the line's end, so the length is passed along. On the
      // last line end is npos and substr takes all that is left.
      std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(synopsis.substr(0, end).size()), synopsis.data());
      synopsis = end == std::string_view::npos ? std::string_view() : synopsis.substr(end + 1);
    }
    return 2;
  }
  Folder folder;
  if (!OpenFolder(options, folder)) return 1;
  if (options.command == "list") return List(folder);
  if (options.command == "export") return Export(folder, options.format);
  // ParseArguments lets only three commands through, so what remains here is import.
  return Import(folder, options.files);
}
