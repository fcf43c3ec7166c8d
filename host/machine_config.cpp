// machine.cfg: parsing (a table of keys, each with its value parser), the
// file lookup, and the machine it describes.
#include "host/machine_config.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "host/line_io.h"
#include "host/package_info.h"
#include "host/shipped_folders.h"
#include "platform/dos.h"
#include "platform/utf8.h"

namespace host {
namespace fs = std::filesystem;
namespace {

// Reads machine.cfg into a MachineFile and turns that into the pc::MachineConfig the machine
// starts from. LoadMachineConfig chooses the file, ParseMachineConfig splits it into keys and
// values and hands each value to its setter from the table in Keys, and MachineFromFile lays the
// results over the default drives and programs. Setters share a Context and report trouble by
// returning text; a bad line becomes an entry in errors and parsing goes on. Paths are resolved
// while parsing, against the folder of the file.
std::string Trim(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return std::string(s.substr(a, b - a));
}

std::string Lower(std::string s) {
  // The cast matters: tolower is undefined for negative values, which a plain char can hold for
  // bytes from 0x80.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Drops a comment: "#" at the start or after a blank.
std::string_view StripComment(std::string_view line) {
  // A "#" inside a word stays, so "exec:run#1" is kept whole while "modem # first line" is cut.
  // There is no quoting: a value cannot contain a blank followed by "#".
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
      return line.substr(0, i);
    }
  }
  return line;
}

// What a setter gets besides its value. It holds a reference to the MachineFile being filled, so
// it must not outlive it; where and line are updated as lines are read.
struct Context {
  MachineFile& file;
  fs::path base;  // folder of the file, for relative paths
  std::string where;  // "machine.cfg:7" of the line being read
  int line = 0;       // the line being read
  // Line on which each comN.listen was set, kept for the check that runs after the last line, when
  // line no longer points there.
  int listen_line[4] = {};
};

// Relative paths start at base, not at the current folder: with base /etc/tolvan, "disks" becomes
// /etc/tolvan/disks. Only "~" and "~/..." mean the home folder; "~name" is taken as an ordinary
// relative name.
fs::path ExpandPath(const std::string& value, const fs::path& base) {
  if (value == "~") return HomeDir();
  if (value.rfind("~/", 0) == 0) return HomeDir() / value.substr(2);
  const fs::path p(value);
  return p.is_absolute() ? p : base / p;
}

bool IsFolder(const fs::path& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsExecutableFile(const fs::path& p) {
  struct stat st;
  // Folders commonly have the execute bit too, hence the test for a regular file before access.
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(p.c_str(), X_OK) == 0;
}

// Requires an explicit port. "[::1]:23" passes, but "::1:23" fails because the part before the
// last colon holds a colon without brackets. The size test refuses "[]" as a host.
bool ValidHostPort(const std::string& s) {
  const size_t colon = s.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == s.size()) return false;
  std::string host = s.substr(0, colon);
  if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') return false;
  } else if (host.find(':') != std::string::npos) {
    return false;
  }
  const std::string port = s.substr(colon + 1);
  // Five digits at most keeps strtol far from overflow; the range is checked afterwards.
  if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return false;
  const long n = std::strtol(port.c_str(), nullptr, 10);
  return n >= 1 && n <= 65535;
}

// A value parser returns an error text, or "" when the value was taken.
using Setter = std::function<std::string(Context&, const std::string& value)>;

// Stores a line kind and its argument, or returns an error and leaves line_spec as it was. A
// successful assignment replaces the whole LineSpec, listen included, so the caller has to
// preserve that field.
std::string SetLine(LineSpec& line_spec, const std::string& value) {
  const std::string lower = Lower(value);
  if (lower == "modem" || lower == "none") {
    line_spec = {lower, ""};
    return "";
  }
  // Only the first colon separates, so an argument may hold more of them, as "tcp:host:23" does.
  // The kind is lower-cased, but the argument keeps its case because commands and device paths
  // need it.
  const size_t colon = value.find(':');
  const std::string kind = Lower(value.substr(0, colon));
  const std::string arg = colon == std::string::npos ? "" : Trim(value.substr(colon + 1));
  if (kind == "serial" && !arg.empty()) {
    line_spec = {kind, arg};
    return "";
  }
  if ((kind == "tcp" || kind == "telnet") && ValidHostPort(arg)) {
    line_spec = {kind, arg};
    return "";
  }
  if (kind == "exec" && !arg.empty()) {
    line_spec = {kind, arg};
    return "";
  }
  if (kind == "tcp" || kind == "telnet") return "bad address '" + arg + "' (HOST:PORT, port 1..65535)";
  if (kind == "ssh" || kind == "rlogin") {
    // The 1 is just a nonzero default that lets an address without a port pass. The parsed target
    // is thrown away: the text is stored, and MakeLogin applies the real default of 22 or 513.
    auto target = ParseUserHostPort(arg, 1);
    if (target && (kind == "ssh" || !target->user.empty())) {
      line_spec = {kind, arg};
      return "";
    }
    return "bad address '" + arg + "' (" + (kind == "ssh" ? "[USER@]" : "USER@") + "HOST[:PORT], port 1..65535)";
  }
  return "bad line '" + value +
         "' (modem, serial:DEVICE, tcp:HOST:PORT, telnet:HOST:PORT, ssh:[USER@]HOST[:PORT], "
         "rlogin:USER@HOST[:PORT], exec:COMMAND or none)";
}

std::string SetListen(Context& c, int n, const std::string& value) {
  std::optional<HostPort> address;
  if (!value.empty() && value.find_first_not_of("0123456789") == std::string::npos)
    address = ParseHostPort("127.0.0.1:" + value, 0);
  else if (value.find(':') != std::string::npos && value.back() != ']')
    address = ParseHostPort(value, 0);
  if (!address) return "bad address '" + value + "' ([ADDRESS:]PORT, port 1..65535)";
  c.file.com[n].listen = *address;
  c.listen_line[n] = c.line;
  return "";
}

std::string SetSpeedup(Context& c, const std::string& value) {
  // Seven digits are enough for the upper limit of 1000000 and cannot overflow strtol.
  if (value.empty() || value.size() > 7 || value.find_first_not_of("0123456789") != std::string::npos) {
    return "bad line_speedup '" + value + "' (a whole number 1..1000000)";
  }
  const long n = std::strtol(value.c_str(), nullptr, 10);
  if (n < 1 || n > 1000000) return "bad line_speedup '" + value + "' (a whole number 1..1000000)";
  c.file.line_speedup = static_cast<unsigned>(n);
  return "";
}

std::string SetDrive(Context& c, int d, const std::string& value) {
  if (Lower(value) == "none") {
    // "none" stores an empty path, which differs from leaving the optional unset: MachineFromFile
    // copies the empty path over a default drive, while an unset one leaves the default in place.
    c.file.drives[d] = fs::path();
    return "";
  }
  if (value.empty()) return "empty folder (a host folder or none)";
  const fs::path p = ExpandPath(value, c.base);
  if (!IsFolder(p)) return "no folder '" + p.string() + "'";
  c.file.drives[d] = p;
  return "";
}

std::string SetPrinter(Context& c, int n, const std::string& value) {
  pc::PrinterConfig& lpt = c.file.lpt[n];
  if (Lower(value) == "none") {
    lpt = {};
    return "";
  }
  const size_t colon = value.find(':');
  const std::string kind = Lower(value.substr(0, colon));
  const std::string arg = colon == std::string::npos ? "" : Trim(value.substr(colon + 1));
  if (kind == "file" && !arg.empty()) {
    // A file target is resolved against the configuration's folder, while a pipe's command is
    // stored as written.
    lpt = {pc::PrinterConfig::Kind::kFile, ExpandPath(arg, c.base).string()};
    return "";
  }
  if (kind == "pipe" && !arg.empty()) {
    lpt = {pc::PrinterConfig::Kind::kPipe, arg};
    return "";
  }
  return "bad printer '" + value + "' (file:PATH, pipe:COMMAND or none)";
}

// A phone book that is named must already exist as a regular file, unlike the default one that
// PhoneBookPath falls back to.
std::string SetPhonebook(Context& c, const std::string& value) {
  const fs::path p = ExpandPath(value, c.base);
  struct stat st;
  if (value.empty() || stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return "no phone book file '" + p.string() + "'";
  }
  c.file.phonebook = p;
  return "";
}

std::string SetProgram(Context& c, const std::string& name, const std::string& value) {
  if (name.empty()) return "program. needs a DOS program name (program.QSCROLL.EXE = /usr/bin/less)";
  fs::path exe;
  // A plain name is searched in PATH; anything with a slash or a leading "~" is a path. So "less"
  // finds the installed program, and "./less" means a file beside machine.cfg.
  if (value.find('/') == std::string::npos && value.rfind("~", 0) != 0) {
    if (value.empty() || !FindInPath(value, exe)) return "no program '" + value + "' in PATH";
  } else {
    exe = ExpandPath(value, c.base);
    if (!IsExecutableFile(exe)) return "'" + exe.string() + "' is not an executable file";
  }
  std::string key = name;
  // Upper case makes "qscroll.exe" and "QSCROLL.EXE" one entry, both for the repeat check below
  // and for the match against the default programs in MachineFromFile.
  for (char& ch : key) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  for (auto& entry : c.file.programs) {
    if (entry.first == key) {
      // A repeated name replaces the earlier program, so the last line wins.
      entry.second = exe;
      return "";
    }
  }
  c.file.programs.emplace_back(key, exe);
  return "";
}

std::string SetFrontEnd(Context& c, const std::string& value) {
  const std::string lower = Lower(value);
  if (lower != "terminal" && lower != "window") return "bad frontend '" + value + "' (terminal or window)";
  c.file.window = lower == "window";
  return "";
}

std::string SetFont(Context& c, const std::string& value) {
  if (value.empty()) return "empty font (a PSF font file)";
  const fs::path p = ExpandPath(value, c.base);
  std::string error;
  // The font is loaded while parsing, so a bad file is reported with its line; font_path is set
  // only after that succeeded.
  if (!LoadPsfFont(p, c.file.font, error)) return error;
  c.file.font_path = p;
  return "";
}

// A whole number in [low, high] into target.
std::string SetNumber(const std::string& key, const std::string& value, int low, int high, int& target) {
  const std::string bad = "bad " + key + " '" + value + "' (a whole number " + std::to_string(low) + ".." +
                          std::to_string(high) + ")";
  // With one to three digits and nothing else, stoi cannot throw. A wider range than 999 would
  // need this limit raised.
  if (value.empty() || value.size() > 3 || value.find_first_not_of("0123456789") != std::string::npos) return bad;
  const int n = std::stoi(value);
  if (n < low || n > high) return bad;
  target = n;
  return "";
}

std::string SetCellWidth(Context& c, const std::string& value) {
  if (value != "8" && value != "9") return "bad cell_width '" + value + "' (8 or 9)";
  c.file.cell_width = value == "9" ? 9 : 8;
  return "";
}

// Accepts a bare mode or wav:PATH. The spec also records where, so it still knows which line set
// it after parsing has ended.
std::string SetSpeaker(Context& c, const std::string& value) {
  SpeakerSpec& speaker = c.file.speaker;
  const std::string lower = Lower(value);
  const size_t colon = value.find(':');
  if (lower == "audio" || lower == "bell" || lower == "off") {
    speaker = {lower == "audio" ? SpeakerSpec::Kind::kAudio
               : lower == "bell" ? SpeakerSpec::Kind::kBell
                                 : SpeakerSpec::Kind::kOff,
               {}, c.where};
    return "";
  }
  if (colon == std::string::npos || Lower(value.substr(0, colon)) != "wav" || Trim(value.substr(colon + 1)).empty()) {
    return "bad value '" + value + "' (audio, bell, off or wav:PATH)";
  }
  const fs::path p = ExpandPath(Trim(value.substr(colon + 1)), c.base);
  if (IsFolder(p)) return "'" + p.string() + "' is a folder, not a file for the recording";
  // The recording itself need not exist yet, but its folder must.
  if (!IsFolder(p.parent_path())) return "no folder '" + p.parent_path().string() + "' for the recording";
  speaker = {SpeakerSpec::Kind::kWav, p, c.where};
  return "";
}

// The table of keys other than program.NAME, built on the first call and then shared. The lambdas
// capture n and d by value, because the loop variables are gone by the time a setter runs.
const std::vector<std::pair<std::string, Setter>>& Keys() {
  static const auto keys = [] {
    std::vector<std::pair<std::string, Setter>> k;
    for (int n = 0; n < 4; ++n) {
      k.emplace_back("com" + std::to_string(n + 1), [n](Context& c, const std::string& v) {
        // SetLine overwrites the whole LineSpec, so listen is carried across it. Without this,
        // "com1.listen" written above "com1" would be lost.
        std::optional<HostPort> listen = c.file.com[n].listen;
        std::string error = SetLine(c.file.com[n], v);
        c.file.com[n].listen = listen;
        return error;
      });
      k.emplace_back("com" + std::to_string(n + 1) + ".listen",
                     [n](Context& c, const std::string& v) { return SetListen(c, n, v); });
    }
    k.emplace_back("line_speedup", SetSpeedup);
    for (int d = 0; d < 26; ++d) {
      k.emplace_back(std::string("drive_") + static_cast<char>('a' + d),
                     [d](Context& c, const std::string& v) { return SetDrive(c, d, v); });
    }
    for (int n = 0; n < 3; ++n) {
      k.emplace_back("lpt" + std::to_string(n + 1),
                     [n](Context& c, const std::string& v) { return SetPrinter(c, n, v); });
    }
    k.emplace_back("phonebook", SetPhonebook);
    k.emplace_back("speaker", SetSpeaker);
    k.emplace_back("frontend", SetFrontEnd);
    k.emplace_back("font", SetFont);
    k.emplace_back("cell_width", SetCellWidth);
    k.emplace_back("window_scale", [](Context& c, const std::string& v) {
      return SetNumber("window_scale", v, 1, 16, c.file.window_scale);
    });
    return k;
  }();
  return keys;
}

}  // namespace

// Appends to errors and returns a file in any case, with defaults for whatever was not set. Empty
// text therefore yields the plain default configuration, which LoadMachineConfig relies on.
MachineFile ParseMachineConfig(const std::string& text, const fs::path& source,
                               std::vector<ConfigError>& errors) {
  MachineFile file;
  file.com[0] = {"modem", ""};
  std::error_code ec;
  // Made absolute so that parent_path gives a real folder: the parent of a bare "machine.cfg"
  // would be empty.
  file.source = source.empty() ? fs::path() : fs::absolute(source, ec);
  Context context{file, file.source.empty() ? fs::current_path(ec) : file.source.parent_path()};
  // A message quotes the file: its control characters must not reach the
  // user's terminal as such.
  auto fail = [&](int line, const std::string& message) {
    errors.push_back({pc::utf8::Printable(source.string() + ":" + std::to_string(line) + ": " + message)});
  };
  std::istringstream in(text);
  std::string raw;
  int number = 0;
  while (std::getline(in, raw)) {
    ++number;
    context.line = number;
    const std::string line = Trim(StripComment(raw));
    if (line.empty()) continue;
    // Splits at the first "=", so a value may contain others, as in "com2 = exec:env A=1 prog".
    const size_t eq = line.find('=');
    if (eq == std::string::npos) {
      fail(number, "missing '=' in '" + line + "'");
      continue;
    }
    const std::string key = Lower(Trim(line.substr(0, eq)));
    const std::string value = Trim(line.substr(eq + 1));
    context.where = source.string() + ":" + std::to_string(number);
    std::string error;
    if (key.rfind("program.", 0) == 0) {
      // The 8 is the length of "program.". The line is trimmed and key begins with that prefix, so
      // eq is at least 8. For "program.qscroll.exe = x", eq is 20 and the 12 characters from index
      // 8 trim to "qscroll.exe".
      error = SetProgram(context, Trim(line.substr(8, eq - 8)), value);
    } else {
      bool known = false;
      for (const auto& [name, setter] : Keys()) {
        if (name == key) {
          known = true;
          error = setter(context, value);
          break;
        }
      }
      if (!known) error = "unknown key '" + key + "'";
    }
    // Setter errors get the key in front, while the unknown-key text already names it. A setter's
    // message must therefore not begin with "unknown", or its key is left out.
    if (!error.empty()) fail(number, (error.rfind("unknown", 0) == 0 ? "" : key + ": ") + error);
  }
  // Checked after the loop because comN and comN.listen may come in either order. The message
  // points at the listen line, which is set whenever listen is.
  for (int n = 0; n < 4; ++n) {
    if (!file.com[n].listen || file.com[n].kind == "modem") continue;
    const std::string com = "com" + std::to_string(n + 1);
    fail(context.listen_line[n], com + ".listen: only the virtual modem answers calls (" + com + " = modem), not " +
                                     file.com[n].kind);
  }
  return file;
}

namespace {

// Where machine.cfg is looked for, in order: tolvan_folder's own (the
// current folder when empty) unless TOLVAN_MACHINE_CFG names one.
std::vector<fs::path> MachineConfigCandidates(bool& explicit_file, const fs::path& tolvan_folder = {}) {
  std::vector<fs::path> candidates;
  const char* named = std::getenv("TOLVAN_MACHINE_CFG");
  // An empty variable counts as unset. When it names a file, that is the only candidate, and
  // explicit_file tells the caller that its absence is an error.
  explicit_file = named != nullptr && *named != '\0';
  if (explicit_file) {
    candidates.emplace_back(named);
  } else {
    candidates.push_back(tolvan_folder.empty() ? fs::path("machine.cfg") : tolvan_folder / "machine.cfg");
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules ask.
    const fs::path config_home = xdg != nullptr && *xdg == '/' ? fs::path(xdg) : HomeDir() / ".config";
    candidates.push_back(config_home / "tolvan" / "machine.cfg");
  }
  return candidates;
}

}  // namespace

// The first candidate that exists is used alone; files are not merged. A candidate that exists but
// cannot be read ends the search with an error and defaults, rather than falling through to the
// next.
MachineFile LoadMachineConfig(std::vector<ConfigError>& errors, const fs::path& tolvan_folder) {
  bool explicit_file = false;
  const std::vector<fs::path> candidates = MachineConfigCandidates(explicit_file, tolvan_folder);
  for (const auto& path : candidates) {
    struct stat st;
    const bool present = stat(path.c_str(), &st) == 0;
    // A missing default file is skipped, but a missing named one goes on to the open below, so
    // that the failure gets reported.
    if (!present && !explicit_file) continue;
    const bool folder = present && S_ISDIR(st.st_mode);
    std::ifstream in;
    // Folders are caught beforehand because on Linux opening one for reading can succeed, with
    // only the reads failing.
    if (!folder) in.open(path, std::ios::binary);
    if (folder || !in) {
      // Saved at once, before building the message can change errno.
      const int err = errno;
      errors.push_back({pc::utf8::Printable(path.string() + ": cannot read the machine configuration" +
                                            (explicit_file ? " named by TOLVAN_MACHINE_CFG" : "") + ": " +
                                            (folder ? "it is a folder" : std::strerror(err)))});
      MachineFile defaults;
      defaults.com[0] = {"modem", ""};
      return defaults;
    }
    std::stringstream text;
    text << in.rdbuf();
    return ParseMachineConfig(text.str(), path, errors);
  }
  // No file found is not an error: parsing empty text gives the defaults, and source stays empty.
  return ParseMachineConfig("", fs::path(), errors);
}

fs::path PhoneBookPath(const MachineFile& file, const fs::path& folder) {
  return file.phonebook.empty() ? folder / kDefaultPhoneBookName : file.phonebook;
}

fs::path ProgramDir() {
  std::error_code ec;
  // The link names the real executable, so a start through a symbolic link still gives the folder
  // of its target. The current folder stands in when the link cannot be read.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::current_path(ec) : exe.parent_path();
}

fs::path HomeDir() {
  const char* home = std::getenv("HOME");
  // HOME wins over the password database, but only as an absolute path; a relative one would
  // change meaning with the current folder.
  if (home != nullptr && *home == '/') return home;
  if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
  return "/";
}

bool FindInPath(const std::string& name, fs::path& found) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const size_t colon = rest.find(':');
    const std::string dir(rest.substr(0, colon));
    // An empty PATH element means the current folder, as in a shell: "/bin::/usr/bin" searches it
    // second. A PATH that is set but empty searches nowhere else.
    const fs::path candidate = fs::path(dir.empty() ? "." : dir) / name;
    if (IsExecutableFile(candidate)) {
      found = candidate;
      return true;
    }
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

// Lists the host files that belong to the program itself, for the machine's own_files. Entries
// need not exist, and the same path may appear twice, since nothing removes duplicates. Relative
// paths are made absolute against the current folder at the time of the call.
std::vector<fs::path> OwnHostFiles(const MachineFile& file, const fs::path& program_dir,
                                   const std::vector<fs::path>& shipped_dirs) {
  std::vector<fs::path> own;
  std::error_code ec;
  bool explicit_file = false;
  // Every place machine.cfg is looked for: a new file in one of them would
  // be read at the next start.
  for (const fs::path& p : MachineConfigCandidates(explicit_file)) own.push_back(fs::absolute(p, ec));
  // Added separately because the file read may come from a tolvan_folder other than the current
  // folder, which the candidates above do not cover.
  if (!file.source.empty()) own.push_back(file.source);
  // The phone book, also the default one in the TOLVAN folder before it exists.
  own.push_back(fs::absolute(PhoneBookPath(file, fs::current_path(ec)), ec));
  // What the machine writes: the speaker's recording, printers into files.
  if (file.speaker.kind == SpeakerSpec::Kind::kWav) own.push_back(fs::absolute(file.speaker.wav, ec));
  for (const pc::PrinterConfig& lpt : file.lpt)
    if (lpt.kind == pc::PrinterConfig::Kind::kFile) own.push_back(fs::absolute(lpt.target, ec));
  for (const auto& [name, exe] : pc::dos::DefaultPrograms(program_dir)) own.push_back(exe);
  std::vector<fs::path> folders = shipped_dirs;
  folders.push_back(program_dir);
  for (const fs::path& folder : folders)
    for (const char* name : package::kShippedFiles) own.push_back(folder / name);
  return own;
}

fs::path DefaultDriveC() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const fs::path data_home = xdg != nullptr && *xdg == '/' ? fs::path(xdg) : HomeDir() / ".local" / "share";
  return data_home / "tolvan" / "c";
}

// Defaults go in first and the file's settings over them, so the order of the steps matters.
// Besides building the config, it may create the default C: folder on disk.
pc::MachineConfig MachineFromFile(const MachineFile& file, const fs::path& program_dir,
                                  const std::vector<fs::path>& shipped_dirs) {
  pc::MachineConfig config;
  config.line_speedup = file.line_speedup;
  config.program_dir = program_dir;
  config.shipped_dirs = shipped_dirs;
  config.drives[0] = ShippedFilesFolder(shipped_dirs, program_dir);
  config.drives[2] = DefaultDriveC();
  // Drives are indexed by letter from A = 0, so this is index 7.
  config.drives['H' - 'A'] = HomeDir();
  std::error_code ec;
  // Any drive_c setting, "none" included, keeps the default folder from being created. An error
  // from creating it is not reported here.
  if (!file.drives[2] && !fs::exists(config.drives[2], ec)) {
    // A new default drive C: with the folder the setup's defaults name
    // (C:\TOLVAN for downloads, uploads and pictures).
    fs::create_directories(config.drives[2] / "TOLVAN", ec);
  }
  for (int d = 0; d < 26; ++d) {
    if (file.drives[d]) config.drives[d] = *file.drives[d];
  }
  for (int n = 0; n < 3; ++n) config.lpt[n] = file.lpt[n];
  config.own_files = OwnHostFiles(file, program_dir, shipped_dirs);
  config.programs = pc::dos::DefaultPrograms(program_dir);
  for (const auto& [name, exe] : file.programs) {
    bool replaced = false;
    for (auto& entry : config.programs) {
      // The comparison is exact; SetProgram has already upper-cased the names from the file. A
      // match replaces the default program, and other names are added after the defaults.
      if (entry.first == name) {
        entry.second = exe;
        replaced = true;
      }
    }
    if (!replaced) config.programs.emplace_back(name, exe);
  }
  return config;
}

}  // namespace host
