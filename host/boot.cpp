// Starting a program on the emulated PC: machine.cfg, the line backends,
// the front end (the terminal or a window) and the speaker's sink, then the
// machine itself.
#include "host/boot.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "host/line_backends.h"
#include "host/machine_config.h"
#include "host/ncurses_frontend.h"
#include "host/shipped_folders.h"
#include "host/speaker_output.h"
#include "host/window_frontend.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "platform/utf8.h"

namespace host {
namespace {

// The window machine.cfg asks for, or null (with the reason said in one
// line) when there is no display to open it on: the terminal is used then.
std::unique_ptr<pc::FrontEnd> OpenWindow(const MachineFile& file, const ProgramWindow& program) {
  WindowOptions options;
  options.font = file.font;
  if (file.font_path.empty()) {
    std::string error;
    if (!LoadPsfFont(kDefaultFontPath, options.font, error)) {
      std::fprintf(stderr, "frontend = window: font %s (Debian package console-data, or font = PATH in machine.cfg)\n",
                   error.c_str());
      std::exit(2);
    }
  }
  options.cell_width = file.cell_width;
  options.scale = file.window_scale;
  options.title = program.title;
  options.close_scan = program.close_scan;
  options.close_ch = program.close_ch;
  std::string why;
  std::unique_ptr<pc::FrontEnd> window;
  const auto set = [](const char* name) { const char* v = std::getenv(name); return v != nullptr && *v != '\0'; };
  if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) {
    why = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
  } else {
    window = WindowFrontEnd::Open(options, why);
  }
  if (!window) std::fprintf(stderr, "frontend = window: %s; using the terminal.\n", why.c_str());
  return window;
}

}  // namespace

void BootProgram(int argc, char** argv, const ProgramWindow& window) {
  std::vector<ConfigError> errors;
  const MachineFile file = LoadMachineConfig(errors);
  if (!errors.empty()) {
    for (const auto& e : errors) std::fprintf(stderr, "%s\n", e.message.c_str());
    std::exit(2);
  }
  // Child programs (the viewer, protocol programs) see the same machine.
  if (!file.source.empty()) setenv("TOLVAN_MACHINE_CFG", file.source.c_str(), 1);

  const std::filesystem::path program_dir = ProgramDir();
  pc::MachineConfig config = MachineFromFile(file, program_dir, ShippedFolders(program_dir));
  // Without a phonebook key the modem reads phonebook.txt of the TOLVAN
  // folder (the current one), where tolvan-phonebook puts its numbers.
  BackendOptions options{file.phonebook};
  std::error_code ec;
  if (options.phonebook.empty() && std::filesystem::is_regular_file(kDefaultPhoneBookName, ec))
    options.phonebook = PhoneBookPath(file, std::filesystem::current_path(ec));
  for (int n = 0; n < 4; ++n) {
    if (file.com[n].kind == "none") continue;
    std::string error;
    config.com[n] = MakeLineBackend(file.com[n], options, error);
    if (!config.com[n]) {
      // The line's address and the error may quote host names: shown safely.
      const std::string line = file.com[n].kind + (file.com[n].argument.empty() ? "" : ":") + file.com[n].argument;
      const std::string message = "COM" + std::to_string(n + 1) + " (" + line +
                                  "): " + (error.empty() ? "cannot be set up" : error) + "; the port is left out.";
      std::fprintf(stderr, "%s\n", pc::utf8::Printable(message).c_str());
    }
  }
  pc::rt::SetProgramArgs(argc, argv);

  static std::unique_ptr<pc::FrontEnd> front_end;
  if (file.window) front_end = OpenWindow(file, window);
  if (!front_end) front_end = MakeNcursesFrontEnd();
  std::string speaker_error;
  config.speaker = MakeSpeakerSink(file.speaker, front_end.get(), pc::SpeakerClockNs(), &speaker_error);
  if (!config.speaker) {
    std::fprintf(stderr, "%s: speaker: %s\n", file.speaker.where.c_str(), speaker_error.c_str());
    std::exit(2);
  }
  if (file.speaker.kind == SpeakerSpec::Kind::kWav) setenv(kRecordingEnv, file.speaker.wav.c_str(), 1);
  pc::Boot(std::move(config), front_end.get());
}

}  // namespace host
