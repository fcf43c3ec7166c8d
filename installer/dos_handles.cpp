// DOS handle calls with the extractor's error lines.
#include "installer/dos_handles.h"

#include "installer/messages.h"
#include "platform/dos.h"
#include "platform/machine.h"

namespace installer {
namespace {

// Wraps DOS handle calls so that callers get a result or -1, with failures printed through Report.
// A handle does not carry its file's name: opening and creating store one in RememberedName, and
// reports use whatever was stored last. Code that works on several open files must call SetDosName
// before turning to another one, or a report names the wrong file. A machine reset clears the
// name.
std::string& RememberedName() {
  static std::string name;
  return name;
}
void ForgetName() { RememberedName().clear(); }
// The variable exists only so that its initializer registers ForgetName at program start.
const bool g_hooked = (pc::AtMachineReset(ForgetName), true);

// Returns -1 so that a caller can report and fail in one statement.
int32_t Report(uint16_t code) {
  Say(" DOS error [" + DosErrorReason(code) + "] on file [" + LastDosName() + "] ");
  SayLine();
  return -1;
}

}  // namespace

std::string DosNameOf(std::string_view name) {
  name = name.substr(0, name.find('\0'));
  // The cut comes before the trimming, so a blank that ends up as the 64th character is removed
  // too.
  name = name.substr(0, kDosNameMax);
  while (!name.empty() && static_cast<uint8_t>(name.back()) <= 32) name.remove_suffix(1);
  return name.empty() ? std::string("Nul") : std::string(name);
}

std::string SetDosName(std::string_view name) { return RememberedName() = DosNameOf(name); }

const std::string& LastDosName() { return RememberedName(); }

std::string DosErrorReason(uint16_t code) {
  switch (code) {
    case 2: return "file not found";
    case 3: return "dir not found";
    case 4: return "too many open files";
    case 5: return "access denied";
    default: return std::to_string(code);
  }
}

int32_t DosOpen(std::string_view name, uint8_t mode) {
  pc::dos::Handle handle = 0;
  if (pc::dos::Open(SetDosName(name), mode, handle) != 0) return -1;
  return handle;
}

int32_t DosCreate(std::string_view name) {
  pc::dos::Handle handle = 0;
  const uint16_t code = pc::dos::Create(SetDosName(name), 0, handle);
  if (code != 0) return Report(code);
  return handle;
}

int32_t DosRead(uint16_t handle, void* buffer, uint16_t count) {
  uint16_t done = 0;
  const uint16_t code = pc::dos::Read(handle, buffer, count, done);
  if (code != 0) return Report(code);
  return done;
}

int32_t DosWrite(uint16_t handle, const void* buffer, uint16_t count) {
  uint16_t done = 0;
  const uint16_t code = pc::dos::Write(handle, buffer, count, done);
  if (code != 0) return Report(code);
  // DOS signals a full disk by a short count with no error code, so the count must be compared as
  // well.
  if (done != count) {
    Say(" DOS error [disk full] on file [" + LastDosName() + "] ");
    SayLine();
    return -1;
  }
  return done;
}

int32_t DosSeek(uint16_t handle, int32_t offset, uint8_t origin) {
  uint32_t position = 0;
  const uint16_t code = pc::dos::Seek(handle, offset, origin, position);
  if (code != 0) return Report(code);
  return static_cast<int32_t>(position);
}

void DosClose(uint16_t handle) { pc::dos::Close(handle); }

int32_t DosFileTime(uint16_t handle, bool set, uint16_t& date, uint16_t& time) {
  // date and time are inputs when set is true and are filled in otherwise.
  const uint16_t code =
      set ? pc::dos::SetFileTime(handle, date, time) : pc::dos::GetFileTime(handle, date, time);
  return code != 0 ? Report(code) : 0;
}

}  // namespace installer
