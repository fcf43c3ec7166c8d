// libFuzzer target over the ZModem readers. The first byte picks the mode
// and the line speed (which sets the header reader's garbage allowance);
// the rest is what the far end sends.
//   mode 0: headers and data subpackets in turn, as a session reads them,
//           and the file information of each ZFILE;
//   mode 1: a whole receive into C:\DL on an in-memory line; nothing may
//           appear outside that folder, and it must end.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "platform/machine.h"
#include "transfer/zmodem_dos_files.h"
#include "transfer/zmodem_file_info.h"
#include "transfer/zmodem_frames.h"
#include "transfer/zmodem_link.h"
#include "transfer/zmodem_receive.h"

namespace fs = std::filesystem;
using namespace tolvan::zmodem;

namespace {

void ReadFrames(ZSession& s, MemoryLink& link) {
  uint8_t buffer[kBufferSize];
  while (link.Unread() > 0) {
    const int type = ZGetHeader(s);
    if (type == ZFILE || type == ZDATA || type == ZSINIT || type == ZCOMMAND) {
      int count = 0;
      const int end = ZReadData(s, buffer, kBufferSize, count);
      if (count < 0 || count > kBufferSize) abort();
      if (type == ZFILE && IsEndCode(end)) {
        const IncomingFile f = ParseFileInfo(buffer, count);
        if (f.name.find_first_of(":\\/") != std::string::npos || f.name == "." || f.name == "..") abort();
      }
    }
  }
}

const fs::path& Drive() {
  static const fs::path dir = [] {
    char pattern[] = "/tmp/fuzz-zmodem-XXXXXX";
    fs::path p = mkdtemp(pattern);
    pc::MachineConfig config;
    config.drives[2] = p;
    pc::ResetMachine(std::move(config));
    return p;
  }();
  return dir;
}

void Receive(ZSession& s) {
  const fs::path& drive = Drive();
  fs::create_directories(drive / "DL");
  DosFiles files;
  ReceiveSession(s, files, "C:\\DL");
  for (const auto& e : fs::directory_iterator(drive))
    if (e.path().filename() != "DL") abort();  // written outside the download folder
  fs::remove_all(drive / "DL");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  MemoryLink link;
  ZSession s(link);
  s.speed = 10u * (1 + (data[0] & 0x7F));
  link.Feed(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  if (data[0] & 0x80) Receive(s);
  else ReadFrames(s, link);
  return 0;
}
