// DOS handles: the handle table, files, the character devices (CON, NUL,
// AUX, PRN/LPTn, printing through platform/printer), and the name-based
// services (delete, rename, attributes) and file times.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/bios.h"
#include "platform/codepage.h"
#include "platform/cpu.h"
#include "platform/dos_state.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/printer.h"

namespace pc::dos {
namespace fs = std::filesystem;
using namespace detail;

namespace {

// The one gate from a handle number to its table entry. An out-of-range number and a free slot
// both give nullptr, which callers turn into kErrInvalidHandle. The pointer goes straight into the
// table, so changes through it persist.
OpenFile* Get(Handle handle) {
  if (handle >= kMaxHandles || !S().handles[handle].used) return nullptr;
  return &S().handles[handle];
}

// Gives the lowest free slot but does not reserve it: the slot stays free until the caller sets
// used, so nothing else may take a handle in between. -1 means the table is full.
int FreeHandle() {
  for (int h = 0; h < kMaxHandles; ++h) {
    if (!S().handles[h].used) return h;
  }
  return -1;
}

bool ExecutableName(std::string_view leaf) {
  const std::string upper = cp437::Upper(leaf);
  const size_t dot = upper.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string ext = upper.substr(dot);
  return ext == ".EXE" || ext == ".COM" || ext == ".BAT";
}

uint16_t OpenDevice(const Path& p, uint8_t mode, Handle& handle) {
  if (p.device == Device::kPrinter && !printer::Present(p.lpt)) return kErrNotReady;
  const int h = FreeHandle();
  if (h < 0) return kErrTooManyFiles;
  OpenFile& f = S().handles[h];
  // Starts from a fresh entry so that nothing of the slot's previous use remains. No descriptor is
  // set: reads and writes on a device go by the device field.
  f = OpenFile{};
  f.used = true;
  f.device = p.device;
  f.mode = mode;
  f.lpt = p.lpt;
  f.job = true;
  handle = static_cast<Handle>(h);
  return 0;
}

uint16_t OpenHost(const fs::path& host, int flags, mode_t perm, uint8_t mode, Handle& handle,
                  uint16_t not_found) {
  // The slot is looked for before the host open, because flags may create or truncate: with a full
  // table the call must fail without having touched the file.
  const int h = FreeHandle();
  if (h < 0) return kErrTooManyFiles;
  // Only regular files are files to DOS: a folder, a FIFO or a device node
  // is refused as access denied. The open does not wait (a FIFO would block
  // in it until a writer came); regular files then read and write blocking.
  int fd;
  do {
    fd = open(host.c_str(), flags | O_CLOEXEC | O_NONBLOCK, perm);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return FromErrno(errno, not_found);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return kErrAccessDenied;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  OpenFile& f = S().handles[h];
  f = OpenFile{};
  f.used = true;
  f.fd = fd;
  f.mode = mode;
  handle = static_cast<Handle>(h);
  return 0;
}

// ---- Printers ----

uint16_t WritePrinter(const OpenFile& f, const uint8_t* data, uint16_t count, uint16_t& done) {
  // Checked again at each write, since the printer was only known to be present when the handle
  // was opened.
  if (!printer::Present(f.lpt)) return kErrNotReady;
  // Flushing after every write lets an output error show up in the call that caused it. On failure
  // done keeps the 0 that Write put there.
  if (!printer::Write(f.lpt, data, count) || !printer::Flush(f.lpt)) return kErrWriteFault;
  done = count;
  return 0;
}

// A printer opened by name prints one job: closing the last such handle
// ends it (a pipe:COMMAND then gets end of input and is waited for).
void EndPrintJob(const OpenFile& closed) {
  if (closed.device != Device::kPrinter || !closed.job) return;
  // closed must be a reference to the table entry itself, still marked used, because it is told
  // from the others by address. With two handles open on the same printer, closing the first finds
  // the second here and leaves the job running; closing the second ends it.
  for (const auto& f : S().handles) {
    if (f.used && &f != &closed && f.device == Device::kPrinter && f.job && f.lpt == closed.lpt) return;
  }
  printer::Close(closed.lpt);
}

// ---- Console ----

std::string g_console_input;  // rest of the last line typed at CON

// Collects one edited line and stores it with CR LF in g_console_input, from which Read hands it
// out. Nothing is available to the reader until Enter is pressed, and an empty line still yields
// two bytes.
void ReadConsoleLine() {
  std::string line;
  for (;;) {
    const uint16_t key = keyboard::ReadKeyWord();
    const auto ch = static_cast<uint8_t>(key);
    if (ch == '\r') break;
    if (ch == '\b') {
      if (!line.empty()) {
        line.pop_back();
        // Steps back, overwrites the character with a blank and steps back again, as a backspace
        // alone only moves the cursor.
        ConsoleWrite("\b \b");
      }
      continue;
    }
    // A zero low byte is a key without a character, such as a function key. Once 127 characters
    // are held further ones are dropped without echo, while backspace and Enter, tested above,
    // still work.
    if (ch == 0 || line.size() >= 127) continue;
    line += static_cast<char>(ch);
    ConsoleWrite(std::string_view(reinterpret_cast<const char*>(&ch), 1));
  }
  ConsoleWrite("\r\n");
  g_console_input = line + "\r\n";
}

}  // namespace

namespace detail {

// suspended is set while a child program has the terminal; the emulated screen is then not drawn
// on, even though a front end exists.
bool ScreenShown() { return CurrentFrontEnd() != nullptr && !S().suspended; }

void ConsoleWrite(std::string_view text) {
  if (ScreenShown()) {
    // Also to the front end, which keeps it for the user's terminal once the
    // screen is handed back ("Cannot open serial port." would otherwise be
    // cleared away with the screen).
    CurrentFrontEnd()->HostOutput(cp437::ToUtf8Text(text));
  } else {
    // Without a shown screen the text goes to the front end if there is one, else to standard
    // output, and the BIOS screen is left alone. The loop resumes after partial writes and gives
    // up silently on an error.
    const std::string utf8 = cp437::ToUtf8Text(text);
    if (FrontEnd* fe = CurrentFrontEnd()) {
      fe->HostOutput(utf8);
    } else {
      size_t off = 0;
      while (off < utf8.size()) {
        const ssize_t n = write(1, utf8.data() + off, utf8.size() - off);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        off += static_cast<size_t>(n);
      }
    }
    return;
  }
  for (char c : text) {
    if (c == '\t') {
      uint8_t column, row;
      bios::CursorPos(column, row);
      // Writes at least one blank, then goes on to the next multiple of 8: from column 5 three
      // blanks lead to column 8, and from column 8 eight lead to 16.
      do {
        bios::Teletype(' ');
        ++column;
      } while (column % 8 != 0 && column < 80);
      continue;
    }
    bios::Teletype(static_cast<uint8_t>(c));
  }
}

void CloseAllHandles() {
  for (auto& f : S().handles) {
    // Only entries that hold a host descriptor need closing; every entry is then reset, so all
    // earlier handle numbers become invalid.
    if (f.used && f.fd >= 0) close(f.fd);
    f = OpenFile{};
  }
  g_console_input.clear();
}

}  // namespace detail

uint16_t Open(std::string_view path, uint8_t mode, Handle& handle) {
  InterruptWindow();
  // The low three bits are the access mode; the higher ones, DOS sharing and inheritance flags,
  // are ignored. A mode of 0x42 is thus treated as 2.
  const uint8_t access = mode & 7;
  if (access > kReadWrite) return kErrInvalidAccess;
  Path p;
  if (uint16_t err = Resolve(path, Leaf::kName, kErrFileNotFound, p)) return err;
  if (p.device != Device::kFile) return OpenDevice(p, access, handle);
  if (p.leaf.empty()) return kErrAccessDenied;
  if (!p.leaf_exists) return kErrFileNotFound;
  const int flags = access == kRead ? O_RDONLY : access == kWrite ? O_WRONLY : O_RDWR;
  return OpenHost(p.Host(), flags, 0, access, handle, kErrFileNotFound);
}

uint16_t Create(std::string_view path, uint8_t attr, Handle& handle) {
  InterruptWindow();
  Path p;
  if (uint16_t err = Resolve(path, Leaf::kName, kErrPathNotFound, p)) return err;
  if (p.device != Device::kFile) return OpenDevice(p, kReadWrite, handle);
  if (p.leaf.empty()) return kErrAccessDenied;
  uint16_t err;
  // An existing file is emptied and keeps its permissions; only a new one gets perm, which the
  // process umask then narrows.
  if (p.leaf_exists) {
    err = OpenHost(p.Host(), O_RDWR | O_TRUNC, 0, kReadWrite, handle, kErrPathNotFound);
  } else {
    // O_EXCL: never follow a symlink that appeared in the meantime.
    const mode_t perm = ExecutableName(p.leaf) ? 0777 : 0666;
    err = OpenHost(p.Host(), O_RDWR | O_CREAT | O_EXCL, perm, kReadWrite, handle, kErrPathNotFound);
    // The name was free when Resolve looked, so finding it taken now means it appeared in between;
    // the caller sees a plain refusal.
    if (err == kErrFileExists) err = kErrAccessDenied;
  }
  // Done after the open, so the new handle can still write although later opens for writing are
  // refused. Only the write bits are cleared, for owner, group and others alike.
  if (err == 0 && (attr & kAttrReadOnly)) {
    struct stat st;
    const int fd = S().handles[handle].fd;
    if (fstat(fd, &st) == 0) fchmod(fd, st.st_mode & ~static_cast<mode_t>(0222));
  }
  return err;
}

uint16_t Close(Handle handle) {
  InterruptWindow();
  OpenFile* f = Get(handle);
  if (f == nullptr) return kErrInvalidHandle;
  uint16_t err = 0;
  // An interrupted close is not repeated: on Linux the descriptor is already released, and its
  // number might belong to something else by then. The table slot is freed whatever the result.
  if (f->fd >= 0 && close(f->fd) != 0 && errno != EINTR) err = kErrAccessDenied;
  EndPrintJob(*f);
  *f = OpenFile{};
  return err;
}

uint16_t Read(Handle handle, void* buffer, uint16_t count, uint16_t& done) {
  InterruptWindow();
  done = 0;
  OpenFile* f = Get(handle);
  if (f == nullptr) return kErrInvalidHandle;
  if (f->mode == kWrite) return kErrAccessDenied;
  auto* out = static_cast<uint8_t*>(buffer);
  switch (f->device) {
    case Device::kCon:
      // A new line is read only when the last one is used up. After typing DIR, five bytes are
      // waiting: a read of 2 takes DI, and the next one gets R, CR, LF without waiting for a key.
      if (g_console_input.empty()) ReadConsoleLine();
      done = static_cast<uint16_t>(std::min<size_t>(count, g_console_input.size()));
      g_console_input.copy(reinterpret_cast<char*>(out), done);
      g_console_input.erase(0, done);
      return 0;
    case Device::kFile:
      // Keeps reading until count is reached, so a short count means end of file or an error after
      // some data. Such an error is not returned: the bytes already read count as success.
      while (done < count) {
        const ssize_t n = read(f->fd, out + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return done > 0 ? 0 : FromErrno(errno);
        if (n == 0) break;
        done = static_cast<uint16_t>(done + n);
      }
      return 0;
    default:
      return 0;  // NUL, AUX and printers give no data
  }
}

uint16_t Write(Handle handle, const void* buffer, uint16_t count, uint16_t& done) {
  InterruptWindow();
  done = 0;
  OpenFile* f = Get(handle);
  if (f == nullptr) return kErrInvalidHandle;
  if (f->mode == kRead) return kErrAccessDenied;
  const auto* data = static_cast<const uint8_t*>(buffer);
  switch (f->device) {
    case Device::kCon:
      ConsoleWrite(std::string_view(reinterpret_cast<const char*>(data), count));
      done = count;
      return 0;
    case Device::kPrinter:
      return WritePrinter(*f, data, count, done);
    case Device::kFile:
      break;
    // The remaining devices accept everything and discard it, reporting the full count.
    default:
      done = count;
      return 0;
  }
  // In DOS a write of zero bytes sets the file's size to the current position: at 100 in a
  // 500-byte file it cuts the file to 100 bytes, and past the end it extends it.
  if (count == 0) {
    const off_t here = lseek(f->fd, 0, SEEK_CUR);
    if (here < 0 || ftruncate(f->fd, here) != 0) return FromErrno(errno);
    return 0;
  }
  while (done < count) {
    const ssize_t n = write(f->fd, data + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) return 0;  // DOS: a short count
    if (n < 0) return done > 0 ? 0 : FromErrno(errno);
    done = static_cast<uint16_t>(done + n);
  }
  return 0;
}

uint16_t Seek(Handle handle, int32_t offset, uint8_t origin, uint32_t& position) {
  InterruptWindow();
  OpenFile* f = Get(handle);
  if (f == nullptr) return kErrInvalidHandle;
  if (origin > kSeekEnd) return kErrInvalidFunction;
  if (f->device != Device::kFile) {
    position = 0;
    return 0;
  }
  const int whence = origin == kSeekSet ? SEEK_SET : origin == kSeekCur ? SEEK_CUR : SEEK_END;
  // From the start the offset is unsigned, so 0x80000000 reaches the 2 GB mark instead of being
  // negative. From the current position or the end it is signed, and -10 moves back ten bytes.
  const off_t pos = lseek(f->fd, origin == kSeekSet ? static_cast<off_t>(static_cast<uint32_t>(offset))
                                                    : static_cast<off_t>(offset),
                          whence);
  if (pos < 0) return errno == EINVAL ? kErrSeek : FromErrno(errno);
  if (pos > 0xFFFFFFFFLL) return kErrSeek;
  position = static_cast<uint32_t>(pos);
  return 0;
}

uint16_t Delete(std::string_view path) {
  InterruptWindow();
  Path p;
  if (uint16_t err = Resolve(path, Leaf::kName, kErrFileNotFound, p)) return err;
  if (p.device != Device::kFile) return kErrAccessDenied;
  if (p.leaf.empty() || !p.leaf_exists) return kErrFileNotFound;
  struct stat st;
  // lstat looks at the entry itself, as unlink will: a symbolic link is removed as a link, even
  // one that points to a folder, and its target stays.
  if (lstat(p.Host().c_str(), &st) != 0) return FromErrno(errno);
  if (S_ISDIR(st.st_mode)) return kErrAccessDenied;
  // DOS does not delete a read-only file.
  if (S_ISREG(st.st_mode) && access(p.Host().c_str(), W_OK) != 0) return kErrAccessDenied;
  if (unlink(p.Host().c_str()) != 0) return FromErrno(errno);
  return 0;
}

uint16_t Rename(std::string_view from, std::string_view to) {
  InterruptWindow();
  Path a, b;
  if (uint16_t err = Resolve(from, Leaf::kName, kErrFileNotFound, a)) return err;
  if (a.device != Device::kFile || a.leaf.empty()) return kErrAccessDenied;
  if (!a.leaf_exists) return kErrFileNotFound;
  if (uint16_t err = Resolve(to, Leaf::kName, kErrPathNotFound, b)) return err;
  if (b.device != Device::kFile || b.leaf.empty()) return kErrAccessDenied;
  // The drive letters are compared, not the host file systems: a rename never moves a file between
  // DOS drives.
  if (a.drive != b.drive) return kErrNotSameDevice;
  fs::path target = b.Host();
  if (b.leaf_exists) {
    // Only a change of case of the same entry may take an existing name.
    if (a.Host() != target) return kErrAccessDenied;
    // Here target equals the source path, so renaming to it would change nothing. The name is
    // rebuilt from the spelling the caller gave, which carries the new case.
    target = b.HostDir() / cp437::ToUtf8Name(b.leaf);
  }
  if (rename(a.Host().c_str(), target.c_str()) != 0) return FromErrno(errno, kErrPathNotFound);
  return 0;
}

uint16_t GetAttributes(std::string_view path, uint8_t& attr) {
  InterruptWindow();
  Path p;
  if (uint16_t err = Resolve(path, Leaf::kName, kErrFileNotFound, p)) return err;
  if (p.device != Device::kFile) {
    attr = 0;
    return 0;
  }
  // An empty leaf with folders in the path means the path ends at a folder, whose own name is then
  // the last of dirs.
  if (p.leaf.empty() && p.dirs.empty()) return kErrPathNotFound;  // a root has no entry
  if (!p.leaf.empty() && !p.leaf_exists) return kErrFileNotFound;
  struct stat st;
  if (stat(p.Host().c_str(), &st) != 0) return FromErrno(errno);
  attr = S_ISDIR(st.st_mode) ? kAttrDirectory : kAttrArchive;
  // Read-only here means that this process may not write to it, not that particular mode bits are
  // clear.
  if (access(p.Host().c_str(), W_OK) != 0) attr |= kAttrReadOnly;
  const std::string& name = p.leaf.empty() ? p.dirs.back() : p.leaf_host;
  if (!name.empty() && name[0] == '.') attr |= kAttrHidden;
  return 0;
}

uint16_t GetFileTime(Handle handle, uint16_t& date, uint16_t& time) {
  InterruptWindow();
  OpenFile* f = Get(handle);
  if (f == nullptr) return kErrInvalidHandle;
  struct stat st;
  // Devices have no stored time, so they report the current one, as does a file whose fstat fails.
  if (f->device != Device::kFile || fstat(f->fd, &st) != 0) {
    PackTime(::time(nullptr), date, time);
    return 0;
  }
  PackTime(st.st_mtime, date, time);
  return 0;
}

uint16_t SetFileTime(Handle handle, uint16_t date, uint16_t time) {
  InterruptWindow();
  OpenFile* f = Get(handle);
  if (f == nullptr) return kErrInvalidHandle;
  if (f->device != Device::kFile) return 0;
  struct timespec times[2];
  // Access and modification time both get the DOS value, in whole seconds.
  times[0].tv_sec = times[1].tv_sec = UnpackTime(date, time);
  times[0].tv_nsec = times[1].tv_nsec = 0;
  if (futimens(f->fd, times) != 0) return FromErrno(errno);
  return 0;
}

// An invalid handle also gives false, so false alone does not prove that a file is open.
bool IsDevice(Handle handle) {
  const OpenFile* f = Get(handle);
  return f != nullptr && f->device != Device::kFile;
}

}  // namespace pc::dos
