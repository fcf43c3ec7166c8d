// The capture file's state, its buffer and its boxes.
#include "session/capture.h"

#include <algorithm>
#include <string>
#include <vector>

#include "config/setup_file.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "ui/message_box.h"

namespace tolvan {
namespace {

struct Capture {
  bool on = false;
  pc::dos::Handle handle = 0;
  std::string path;
  std::vector<uint8_t> buffer;  // reserved to the configured size
  size_t limit = 1024;
  bool failed = false;          // a write failed; the box is still to come
  std::string failed_path;
};
Capture g_capture;

// A machine reset: capture off, without touching the file (its handle
// went with the old machine).
void ForgetCapture() { g_capture = Capture{}; }
const bool g_hooked = (pc::AtMachineReset(ForgetCapture), true);

// The path as one line of a box: the screen has room for 72 characters.
std::string PathLine(const std::string& path) {
  constexpr size_t kRoom = 72;
  return " " + (path.size() <= kRoom ? path : "..." + path.substr(path.size() - (kRoom - 3))) + " ";
}

void Box(std::initializer_list<std::string> lines) {
  ui::MessageBox box(1, " Capture File ");
  box.AddLine("");
  for (const std::string& line : lines) box.AddLine(line);
  box.AddLine("");
  box.Show();
}

void CloseFile() {
  pc::dos::Close(g_capture.handle);
  pc::RemoveExitProc(StopCapture);
  pc::dos::RemoveChildStartProc(FlushCapture);
  g_capture.on = false;
  g_capture.buffer.clear();
  g_capture.buffer.shrink_to_fit();
}

// Writes the buffer out; a failed or short write turns capture off and
// leaves the box to ReportCaptureFailure.
bool WriteOut() {
  Capture& c = g_capture;
  if (!c.on || c.buffer.empty()) return true;
  uint16_t done = 0;
  const auto count = static_cast<uint16_t>(c.buffer.size());
  const uint16_t err = pc::dos::Write(c.handle, c.buffer.data(), count, done);
  c.buffer.clear();
  if (err == 0 && done == count) return true;
  c.failed = true;
  c.failed_path = c.path;
  CloseFile();
  return false;
}

bool Open(const std::string& path) {
  Capture& c = g_capture;
  if (path.empty()) return false;
  uint8_t attr = 0;
  uint32_t end = 0;
  if (pc::dos::GetAttributes(path, attr) == 0) {
    if (attr & pc::dos::kAttrDirectory) return false;
    if (pc::dos::Open(path, pc::dos::kWrite, c.handle) != 0) return false;
    if (!pc::dos::IsDevice(c.handle) && pc::dos::Seek(c.handle, 0, pc::dos::kSeekEnd, end) != 0) {
      pc::dos::Close(c.handle);
      return false;
    }
  } else if (pc::dos::Create(path, 0, c.handle) != 0) {
    return false;
  }
  const int kb = std::clamp<int>(Settings().main.CaptureFileBuffer.get(), 1, kMaxCaptureBufferKb);
  // The largest DOS write is 65535 bytes.
  c.limit = std::min<size_t>(static_cast<size_t>(kb) * 1024, 65535);
  c.buffer.reserve(c.limit);
  c.path = path;
  c.on = true;
  pc::AddExitProc(StopCapture);
  pc::dos::AddChildStartProc(FlushCapture);
  return true;
}

}  // namespace

void ToggleCapture() {
  ReportCaptureFailure();
  if (g_capture.on) {
    const std::string path = g_capture.path;
    if (WriteOut()) {
      CloseFile();
      Box({" Capture off: the file is closed. ", PathLine(path)});
    } else {
      ReportCaptureFailure();
    }
    return;
  }
  const std::string path = Settings().main.CaptureFile.str();
  if (Open(path)) {
    Box({" Capture on: received text is added to ", PathLine(path)});
  } else {
    Box({" The capture file cannot be opened: ", PathLine(path.empty() ? "(no file name set)" : path),
         " Capture is off. "});
  }
}

bool CaptureOn() { return g_capture.on; }

void CaptureReceived(uint8_t b) {
  Capture& c = g_capture;
  if (!c.on) return;
  c.buffer.push_back(b);
  if (c.buffer.size() >= c.limit) WriteOut();
}

void CaptureReceived(std::string_view bytes) {
  for (char ch : bytes) CaptureReceived(static_cast<uint8_t>(ch));
}

void FlushCapture() { WriteOut(); }

void StopCapture() {
  if (!g_capture.on) return;
  if (WriteOut()) CloseFile();
}

void ReportCaptureFailure() {
  Capture& c = g_capture;
  if (!c.failed) return;
  c.failed = false;
  Box({" The capture file cannot be written: ", PathLine(c.failed_path), " Capture is off. "});
}


}  // namespace tolvan
