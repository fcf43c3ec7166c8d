// Running an external protocol's batch over the open line: finding it in
// the current folder or on PATH, the command the interpreter gets, and the
// folder it runs in.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/dos.h"
#include "platform/runtime.h"
#include "transfer/folders.h"
#include "transfer/protocol_menu.h"

namespace tolvan {
namespace {

namespace fs = std::filesystem;

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool HasProgramExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string ext = Lower(name.substr(dot));
  return ext == ".bat" || ext == ".com" || ext == ".exe";
}

// The DOS path of the batch in the current folder, or "".
std::string InCurrentFolder(const std::string& batch) {
  for (const std::string& c : BatchFileNames(batch)) {
    std::string full;
    if (pc::rt::FileExists(c) && pc::dos::FullPath(c, full) == 0) return full;
  }
  return "";
}

// The name under which the batch is found on PATH, or "".
std::string OnPath(const std::string& batch) {
  if (batch.find_first_of("\\/: ") != std::string::npos) return "";
  std::vector<std::string> names = {batch, Lower(batch)};
  if (HasProgramExtension(batch)) {
    const std::string bare = batch.substr(0, batch.rfind('.'));
    names.push_back(bare);
    names.push_back(Lower(bare));
  }
  const char* path = std::getenv("PATH");
  const std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  for (const std::string& name : names) {
    size_t start = 0;
    while (start <= dirs.size()) {
      size_t end = dirs.find(':', start);
      if (end == std::string::npos) end = dirs.size();
      const fs::path dir = end > start ? fs::path(dirs.substr(start, end - start)) : fs::path(".");
      std::error_code ec;
      const fs::path candidate = dir / name;
      if (fs::is_regular_file(candidate, ec) && access(candidate.c_str(), X_OK) == 0) return name;
      start = end + 1;
    }
  }
  return "";
}

}  // namespace

std::vector<std::string> BatchFileNames(std::string_view batch_name) {
  const std::string batch(batch_name.substr(0, batch_name.find_last_not_of(' ') + 1));
  if (batch.empty() || batch.find_first_of("\\/:") != std::string::npos) return {};
  std::vector<std::string> names = {batch};
  if (batch.find('.') == std::string::npos) {
    for (const char* ext : {".BAT", ".COM", ".EXE"}) names.push_back(batch + ext);
  }
  return names;
}

uint16_t RunExternalProtocol(std::string_view batch_name, const std::vector<std::string>& files, int port,
                             std::string_view folder) {
  const std::string batch(batch_name.substr(0, batch_name.find_last_not_of(' ') + 1));
  if (batch.empty()) return pc::dos::kErrFileNotFound;
  pc::dos::Command command;
  command.line_port = port;
  if (const std::string here = InCurrentFolder(batch); !here.empty()) {
    // The batch itself goes on the command line as a quoted word too; a
    // script without the executable bit runs through sh.
    fs::path host;
    const bool runnable = pc::dos::HostPath(here, host) == 0 && access(host.c_str(), X_OK) == 0;
    command.text = runnable ? "" : "sh";
    command.files.push_back(here);
  } else if (const std::string found = OnPath(batch); !found.empty()) {
    command.text = found;
  } else {
    command.text = batch;  // the interpreter reports what it cannot find
  }
  command.files.insert(command.files.end(), files.begin(), files.end());
  if (folder.empty()) return pc::dos::RunCommand(command);
  const std::string here = CurrentDirectory();
  MakeDownloadFolder(folder);
  ChangeDirectory(std::string(folder));
  const uint16_t result = pc::dos::RunCommand(command);
  ChangeDirectory(here);
  return result;
}

}  // namespace tolvan
